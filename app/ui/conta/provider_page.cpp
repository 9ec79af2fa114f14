#include "ui/conta/provider_page.h"

#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/provedores/provedores_locais.h"
#include "core/rede/transport_erro.h"
#include "core/registros/ids.h"
#include "core/registros/presets.h"
#include "core/texto/formatos.h"
#include "core/texto/idioma.h"
#include "data/store_cofre.h"
#include "llm/registry.h"
#include "novidades/tela.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "runtime_oficial/runtime_oficial_versao.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/fileira.h"
#include "ui/base/largura.h"
#include "ui/base/miolo.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/conta/falha_do_cofre.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoro/QCoroFuture>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {

QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

constexpr int kLarguraDoFormulario = 900;
constexpr int kLarguraDoPar = 1200;

// The text of a failure for the status box: the message alone, without the printed
// form's lead-in.
QString textoDaFalha(std::exception_ptr falha) {
    try {
        if (falha) std::rethrow_exception(falha);
    } catch (const LlmException& e) {
        return e.mensagem;
    } catch (const FalhaRuntimeOficial& e) {
        return e.mensagem();
    } catch (const CofreIndisponivel& e) {
        return e.mensagem();
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const ErroDeArgumento& e) {
        return e.mensagem();
    } catch (const ErroDePrazo& e) {
        // A client that did not answer in time: the sentence, without the error's class.
        return e.mensagem();
    } catch (const std::exception& e) {
        QString s = QString::fromUtf8(e.what());
        if (s.startsWith(u"Exception: ")) s.remove(0, 11);
        return s;
    } catch (...) {
    }
    return t(u"Algo deu errado.");
}

// A spinning arc, for the Test button's icon while the page is busy.
QIcon giro(qreal angulo, const QColor& cor) {
    QPixmap p(40, 40);
    p.setDevicePixelRatio(2);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(QPen(cor, 2.2, Qt::SolidLine, Qt::RoundCap));
    pintor.drawArc(QRectF(3, 3, 14, 14), int(-angulo * 16), 270 * 16);
    return QIcon(p);
}

// The profile as the form holds it now (`agora`), with every field the test changed
// between `antes` and `depois` taken from `depois`.
ProviderProfile comOQueOTesteMudou(const ProviderProfile& agora, const ProviderProfile& antes,
                                   const ProviderProfile& depois) {
    Json junto = agora.toJson();
    const Json a = antes.toJson();
    const Json d = depois.toJson();
    for (const auto& [campo, valor] : d.items())
        if (!a.contains(campo) || a[campo] != valor) junto[campo] = valor;
    for (const auto& [campo, valor] : a.items())
        if (!d.contains(campo)) junto.erase(campo);
    return ProviderProfile::fromJson(junto);
}

QWidget* linhaDeTitulo(const QString& titulo, QLabel** valor) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* rot = componentes::rotulo(titulo, "tituloDeLista");
    rot->setWordWrap(true);
    l->addWidget(rot, 1);
    if (valor) {
        *valor = componentes::rotulo(QString(), "secundario");
        (*valor)->setWordWrap(false);
        l->addWidget(*valor);
    }
    return w;
}

} // namespace

// ---- construction

std::function<bool(const QUrl&)>& ProviderPage::abridorDeEnderecos() {
    static std::function<bool(const QUrl&)> abrir = [](const QUrl& url) { return abrir_externo::abrir(url); };
    return abrir;
}

ProviderPage::Confirmacao& ProviderPage::confirmacao() {
    static Confirmacao pedir = [](QWidget* pagina, QString titulo, QString texto,
                                  QString confirmar) -> QCoro::Task<bool> {
        auto construir = [titulo, texto, confirmar](largura::Painel& painel) -> QWidget* {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("confirmacao"));
            auto* c = new QVBoxLayout(w);
            c->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
            c->setSpacing(tema::espaco::m);
            c->addWidget(componentes::rotulo(titulo, "tituloDeDialogo"));
            c->addWidget(componentes::rotulo(texto, "secundario"));
            auto* botoes = new QHBoxLayout;
            botoes->addStretch();
            auto* nao = componentes::botao(t(u"Cancelar"));
            nao->setObjectName(QStringLiteral("cancelar"));
            auto* sim = componentes::botao(confirmar, "perigo");
            sim->setObjectName(QStringLiteral("confirmar"));
            QPointer<largura::Painel> p(&painel);
            QObject::connect(nao, &QPushButton::clicked, w, [p] {
                if (p) p->fechar(false);
            });
            QObject::connect(sim, &QPushButton::clicked, w, [p] {
                if (p) p->fechar(true);
            });
            botoes->addWidget(nao);
            botoes->addWidget(sim);
            c->addLayout(botoes);
            return w;
        };
        largura::OpcoesDoPainel opcoes;
        opcoes.largura = 440;
        const auto r = co_await largura::abrirPainel(pagina, std::move(construir), opcoes);
        co_return r && r->toBool();
    };
    return pedir;
}

ProviderPage::ProviderPage(const Preset* preset, std::optional<ProviderProfile> perfil,
                           Provedores& provedores, QWidget* pai, ServicosDoProvedorNaTela naTela)
    : QWidget(pai), _provedores(provedores), _naTela(naTela) {
    setObjectName(QStringLiteral("providerPage"));
    setProperty("papel", QStringLiteral("pagina"));
    setAttribute(Qt::WA_StyledBackground);
    if (perfil) {
        pParaTeste = perfil->copy();
        _editando = true;
        _casaEmbutida = _provedores.ehDaCasa(*perfil);
    } else {
        const Preset& origem = preset ? *preset : presets::todos().last();
        pParaTeste = origem.toProfile(app_state::newId());
    }
    _criarCampos();

    if (_editando && !ehOficial()) {
        QPointer<ProviderPage> eu(this);
        auto lerChave = [](QPointer<ProviderPage> pagina, QString id) -> QCoro::Task<> {
            QString chave;
            bool ilegivel = false;
            try {
                chave = co_await pagina->_provedores.chaveDoPerfil(id);
            } catch (const CofreIndisponivel&) {
                ilegivel = true;
            }
            if (!pagina) co_return;
            if (ilegivel) {
                // A vault that could not be read is not an empty key: the field stays empty
                // and Save leaves the stored key as it is unless a new one is typed.
                pagina->chaveIlegivelParaTeste = true;
                // Said at the field too: the status box sits at the end of a long form.
                pagina->_campoChave->setPlaceholderText(
                    t(u"Chave guardada no cofre, que não abriu agora. Digite só para trocar."));
                pagina->_definirMensagem(t(u"Não consegui ler o cofre de senhas do sistema. A chave guardada "
                                           u"fica como está, a menos que você digite outra."),
                                         false);
                pagina->_atualizarVista();
                co_return;
            }
            if (pagina->_campoChave->text().isEmpty()) pagina->_campoChave->setText(chave);
            pagina->chaveCarregadaParaTeste = true;
        };
        assincrono::soltar(lerChave(eu, pParaTeste.id), u"[provedores] nao li a chave guardada: "_qs);
    } else {
        chaveCarregadaParaTeste = true;
    }

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    auto* barra = new QWidget;
    barra->setProperty("papel", QStringLiteral("barra"));
    barra->setAttribute(Qt::WA_StyledBackground);
    auto* linha = new QHBoxLayout(barra);
    linha->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::g, tema::espaco::p);
    auto* voltar = componentes::botaoDeIcone(QStringLiteral("voltar"), t(u"Voltar"));
    voltar->setObjectName(QStringLiteral("voltarDoProvedor"));
    connect(voltar, &QToolButton::clicked, this, [this] { _fechar(std::nullopt); });
    linha->addWidget(voltar);
    _tituloDaBarra = componentes::rotulo(titulo(), "tituloDaBarra");
    _tituloDaBarra->setWordWrap(false);
    linha->addWidget(_tituloDaBarra, 1);
    if (_editando && !_casaEmbutida && !ehOficial()) {
        _botaoRemover = componentes::botao(t(u"Remover"));
        _botaoRemover->setObjectName(QStringLiteral("remover"));
        _botaoRemover->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(tema::atual().cores().erro)));
        connect(_botaoRemover, &QPushButton::clicked, this,
                [this] { assincrono::soltar(_remover(), u"[provedores] nao removi o provedor: "_qs); });
        linha->addWidget(_botaoRemover);
    }
    coluna->addWidget(barra);
    _rolagem = new QScrollArea;
    _rolagem->setWidgetResizable(true);
    _rolagem->setFrameShape(QFrame::NoFrame);
    _rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    coluna->addWidget(_rolagem, 1);
    _montar();

    connect(qApp, &QGuiApplication::applicationStateChanged, this, &ProviderPage::_aplicarApplicationState);
    connect(&_naTela.avisos, &tema::Avisos::mudou, this, &ProviderPage::_montar);
    if (ehOficial()) {
        AtualizadorDeProvedores& atualizador = _naTela.atualizador;
        _atualizandoVisto = atualizador.estadoDe(pParaTeste.runtimeId).atualizando;
        connect(&atualizador, &AtualizadorDeProvedores::mudou, this, &ProviderPage::_atualizacaoMudou);
        assincrono::soltar(_carregarEstadoConta(), u"[provedores] nao li o estado do cliente oficial: "_qs);
    }
}

ProviderPage::~ProviderPage() {
    if (vigiaParaTeste) vigiaParaTeste->parar();
    if (!_fechado) {
        _fechado = true;
        Q_EMIT fechou(std::nullopt);
    }
}

QString ProviderPage::titulo() const {
    if (ehOficial()) return t(u"Assinaturas oficiais");
    return _editando ? t(u"Editar provedor") : t(u"Novo provedor");
}

bool ProviderPage::_ehServidorLocal() const {
    const QString id = pParaTeste.presetId.value_or(QString());
    return id == u"ollama" || id == u"lmstudio" || id == u"llamacpp";
}

bool ProviderPage::largo() const {
    return Tela::ehLargo(this);
}

QPushButton* ProviderPage::botao(const QString& nome) const {
    return findChild<QPushButton*>(nome);
}

void ProviderPage::_criarCampos() {
    _nome = new QLineEdit(pParaTeste.name, this);
    _nome->setObjectName(QStringLiteral("nome"));
    _nome->setReadOnly(_casaEmbutida);
    _url = new QLineEdit(pParaTeste.baseUrl, this);
    _url->setObjectName(QStringLiteral("urlBase"));
    // A server of the person's own gets a neutral example: the house address there reads as
    // the value to type.
    _url->setPlaceholderText(pParaTeste.presetId.value_or(QString()) == u"custom"
                                 ? u"https://api.example.com/v1"_qs
                                 : QString::fromUtf16(presets::kBaseUrlDaCasa));
    _campoChave = new QLineEdit(this);
    _campoChave->setObjectName(QStringLiteral("chave"));
    _campoChave->setEchoMode(QLineEdit::Password);
    // No completion, suggestion or input-method memory for the key.
    _campoChave->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                     Qt::ImhHiddenText);
    _olho = _campoChave->addAction(QIcon(), QLineEdit::TrailingPosition);
    _olho->setObjectName(QStringLiteral("mostrarChave"));
    connect(_olho, &QAction::triggered, this, [this] {
        _chaveOculta = !_chaveOculta;
        _atualizarVista();
    });
    _modelo = new QLineEdit(pParaTeste.model, this);
    _modelo->setObjectName(QStringLiteral("modelo"));
    _buscarModelos = _modelo->addAction(QIcon(), QLineEdit::TrailingPosition);
    _buscarModelos->setObjectName(QStringLiteral("buscarModelos"));
    _buscarModelos->setToolTip(t(u"Buscar modelos"));
    connect(_buscarModelos, &QAction::triggered, this,
            [this] { assincrono::soltar(_pickModel(), u"[provedores] nao abri os modelos: "_qs); });
    connect(_modelo, &QLineEdit::textChanged, this, [this] {
        if (_lugarDoCartao) _atualizarVista();
    });
    _sistema = new QPlainTextEdit(pParaTeste.systemPrompt, this);
    _sistema->setObjectName(QStringLiteral("instrucaoDeSistema"));
    const auto digitos = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this);
    _voltas = new QLineEdit(
        pParaTeste.voltasFerramenta ? QString::number(*pParaTeste.voltasFerramenta) : QString(), this);
    _voltas->setObjectName(QStringLiteral("voltasDeFerramenta"));
    _voltas->setValidator(digitos);
    _minutos = new QLineEdit(
        pParaTeste.minutosCicloFerramentas ? QString::number(*pParaTeste.minutosCicloFerramentas) : QString(),
        this);
    _minutos->setObjectName(QStringLiteral("minutosDoCiclo"));
    _minutos->setValidator(digitos);
    for (QWidget* w :
         {static_cast<QWidget*>(_nome), static_cast<QWidget*>(_url), static_cast<QWidget*>(_campoChave),
          static_cast<QWidget*>(_modelo), static_cast<QWidget*>(_sistema), static_cast<QWidget*>(_voltas),
          static_cast<QWidget*>(_minutos)}) {
        w->hide();
        _guardados << w;
    }
}

void ProviderPage::_guardarCampos() {
    for (const QPointer<QWidget>& w : std::as_const(_guardados))
        if (w) {
            w->hide();
            w->setParent(this);
        }
}

void ProviderPage::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    if (_montado && largo() != _largoMontado) _montar();
}

bool ProviderPage::event(QEvent* evento) {
    // A page shown as a window of its own learns its width only once shown.
    if (evento->type() == QEvent::Show && _montado && largo() != _largoMontado) _montar();
    return QWidget::event(evento);
}

void ProviderPage::_montar() {
    const int rolagem = _rolagem->verticalScrollBar() ? _rolagem->verticalScrollBar()->value() : 0;
    _guardarCampos();
    componentes::tirarDaTela(_rolagem->takeWidget());
    _testar = _salvar = _visiveis = _encontrar = nullptr;
    _linhaResumo = nullptr;
    _lugarDoStatus = _lugarDoCartao = nullptr;
    if (_giro) {
        _giro->stop();
        _giro->deleteLater();
        _giro = nullptr;
    }
    _largoMontado = largo();
    _montado = true;
    _montando = true;
    if (_tituloDaBarra) _tituloDaBarra->setText(titulo());

    auto* corpo = new QWidget;
    auto* coluna = new QVBoxLayout(corpo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::g);
    if (ehOficial())
        _montarOficial(coluna);
    else
        _montarFormulario(coluna);
    coluna->addStretch();

    auto* miolo = new Miolo(corpo, ehOficial() ? 720 : kLarguraDoFormulario);
    auto* fundo = new QWidget;
    fundo->setProperty("papel", QStringLiteral("pagina"));
    fundo->setAttribute(Qt::WA_StyledBackground);
    auto* margem = new QVBoxLayout(fundo);
    const int lado = _largoMontado ? tema::espaco::gg : tema::espaco::g;
    margem->setContentsMargins(lado, tema::espaco::g, lado, tema::espaco::gg);
    margem->addWidget(miolo);
    _rolagem->setWidget(fundo);
    _atualizarVista();
    _montando = false;
    if (_rolagem->verticalScrollBar()) _rolagem->verticalScrollBar()->setValue(rolagem);
}

// ---- layout pieces

QWidget* ProviderPage::_secao(const QString& titulo, QWidget* acao, const QList<QWidget*>& corpo) {
    auto* secao = new QWidget;
    auto* coluna = new QVBoxLayout(secao);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::p);
    auto* cabeca = new QHBoxLayout;
    auto* rotulo = componentes::rotulo(titulo.toUpper(), "legenda");
    rotulo->setStyleSheet(QStringLiteral("font-weight: 700; letter-spacing: 0.6px;"));
    cabeca->addWidget(rotulo, 1);
    if (acao) cabeca->addWidget(acao);
    coluna->addLayout(cabeca);
    QVBoxLayout* destino = coluna;
    if (_largoMontado) {
        auto* cartao = new QFrame;
        cartao->setProperty("papel", QStringLiteral("cartao"));
        destino = new QVBoxLayout(cartao);
        destino->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
        coluna->addWidget(cartao);
    }
    destino->setSpacing(tema::espaco::m);
    for (QWidget* w : corpo)
        if (w) destino->addWidget(w);
    return secao;
}

QWidget* ProviderPage::_par(QWidget* a, QWidget* b) {
    auto* f = new Fileira({a, b});
    f->setLarguraMaxima(kLarguraDoPar);
    return f;
}

QWidget* ProviderPage::_campo(const QString& rotulo, QWidget* entrada, const QString& ajuda) {
    auto* w = new QWidget;
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(tema::espaco::xs);
    c->addWidget(componentes::rotulo(rotulo, "legenda"));
    entrada->setParent(w);
    entrada->show();
    c->addWidget(entrada);
    if (!ajuda.isEmpty()) c->addWidget(componentes::rotulo(ajuda, "legenda"));
    return w;
}

QWidget* ProviderPage::_chave(const QString& titulo, const QString& ajuda, bool valor,
                              std::function<void(bool)> aoMudar, const QString& nome) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    textos->addWidget(componentes::rotulo(titulo, "tituloDeLista"));
    if (!ajuda.isEmpty()) textos->addWidget(componentes::rotulo(ajuda, "legenda"));
    l->addLayout(textos, 1);
    auto* interruptor = new QCheckBox;
    interruptor->setObjectName(nome);
    interruptor->setChecked(valor);
    interruptor->setAccessibleName(titulo);
    interruptor->setCursor(Qt::PointingHandCursor);
    const tema::Cores& c = tema::atual().cores();
    interruptor->setStyleSheet(
        QStringLiteral("QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %1; "
                       "border-radius: 5px; background: transparent; }"
                       "QCheckBox::indicator:checked { background: %2; border-color: %2; }")
            .arg(tema::css(c.contorno), tema::css(c.primaria)));
    connect(interruptor, &QCheckBox::toggled, this, [aoMudar](bool v) { aoMudar(v); });
    l->addWidget(interruptor, 0, Qt::AlignTop);
    return w;
}

QWidget* ProviderPage::_deslizador(const QString& titulo, const QString& valor, int minimo, int maximo,
                                   int atual, std::function<void(int)> aoMudar,
                                   std::function<QString(int)> rotulo, const QString& nome) {
    auto* w = new QWidget;
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(tema::espaco::xs);
    QLabel* mostrador = nullptr;
    c->addWidget(linhaDeTitulo(titulo, &mostrador));
    mostrador->setObjectName(nome + u"Valor");
    mostrador->setText(valor);
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(nome);
    s->setRange(minimo, maximo);
    s->setValue(atual);
    s->setToolTip(rotulo(atual));
    s->setAccessibleName(titulo);
    connect(s, &QSlider::valueChanged, this, [s, aoMudar, rotulo](int v) {
        s->setToolTip(rotulo(v));
        aoMudar(v);
    });
    c->addWidget(s);
    return w;
}

QWidget* ProviderPage::_campoVisiveis() {
    _visiveis = componentes::botao(textoDosVisiveis());
    _visiveis->setObjectName(QStringLiteral("modelosQueAparecem"));
    _visiveis->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; text-align: left; "
                       "border-radius: %3px; padding: %4px %5px; font-weight: 400; }")
            .arg(tema::css(tema::atual().cores().campo), tema::css(tema::atual().cores().naSuperficie))
            .arg(tema::raio::campo)
            .arg(tema::espaco::m)
            .arg(tema::espaco::g));
    connect(_visiveis, &QPushButton::clicked, this, [this] {
        assincrono::soltar(_escolherVisiveis(), u"[provedores] nao abri os modelos visiveis: "_qs);
    });
    return _campo(t(u"Modelos que aparecem"), _visiveis);
}

QString ProviderPage::textoDosVisiveis() const {
    if (pParaTeste.models.isEmpty()) return t(u"Buscar modelos");
    if (pParaTeste.temFiltroDeModelos())
        return QString::number(pParaTeste.modelosParaMostrar().size()) + u'/' +
               QString::number(pParaTeste.models.size());
    return t(u"Todos") + u" (" + QString::number(pParaTeste.models.size()) + u')';
}

void ProviderPage::_montarFormulario(QVBoxLayout* coluna) {
    const tema::Cores& cores = tema::atual().cores();
    const Preset* preset = presets::presetById(pParaTeste.presetId);
    const QString presetId = pParaTeste.presetId.value_or(QString());
    const bool daCasaPreset = preset && preset->daCasa;

    if (daCasaPreset) {
        auto* cartao = new QFrame;
        cartao->setObjectName(QStringLiteral("cartaoDaCasa"));
        cartao->setProperty("papel", QStringLiteral("cartao"));
        auto* l = new QHBoxLayout(cartao);
        l->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
        auto* icone = new QLabel;
        icone->setPixmap(
            recursos::iconeDaInterface(QStringLiteral("brilhos"), cores.primaria).pixmap(20, 20));
        l->addWidget(icone, 0, Qt::AlignTop);
        l->addWidget(
            componentes::rotulo(t(u"Lumora é o provedor da Talvex. Crie sua conta em {host}, gere a chave "
                                  u"pessoal no perfil e cole abaixo.")
                                    .replace(u"{host}"_qs, presets::dominioDaCasa())),
            1);
        coluna->addWidget(cartao);
    }
    if (_casaEmbutida) {
        auto* nota = componentes::rotulo(t(u"Este é o Lumora que vem no app. Endereço e chave são nossos: ao "
                                           u"entrar na sua conta, a chave troca "
                                           u"sozinha e suas conversas passam a sincronizar. Para apontar "
                                           u"para outro lugar, adicione um provedor "
                                           u"seu."),
                                         "secundario");
        nota->setObjectName(QStringLiteral("notaDaCasa"));
        coluna->addWidget(nota);
    }

    // Identity
    QList<QWidget*> identidade;
    if (_casaEmbutida) {
        identidade << _campo(t(u"Nome"), _nome);
    } else {
        identidade << _par(_campo(t(u"Nome"), _nome), _campo(t(u"URL base"), _url));
        identidade << _campo(
            t(u"Chave de API"), _campoChave,
            t(u"Guardada criptografada no aparelho. Nunca sai daqui a não ser para o provedor."));
        if (pParaTeste.keyUrl && !pParaTeste.keyUrl->trimmed().isEmpty()) {
            const QUrl url(*pParaTeste.keyUrl);
            const QString host = url.isValid() && !url.host().isEmpty() ? url.host() : *pParaTeste.keyUrl;
            auto* link = componentes::botao(t(u"Pegar uma chave em") + u' ' + host);
            link->setObjectName(QStringLiteral("pegarChave"));
            link->setIcon(recursos::iconeDaInterface(QStringLiteral("chave"), cores.primaria));
            connect(link, &QPushButton::clicked, this, &ProviderPage::_abrirLoginConta);
            identidade << link;
        }
    }
    QWidget* acaoIdentidade = nullptr;
    if (_ehServidorLocal()) {
        _encontrar = componentes::botao(t(u"Encontrar automaticamente"));
        _encontrar->setObjectName(QStringLiteral("encontrarAutomaticamente"));
        _encontrar->setIcon(recursos::iconeDaInterface(QStringLiteral("radar"), cores.primaria));
        connect(_encontrar, &QPushButton::clicked, this, [this] {
            assincrono::soltar(_detectarServidorLocal(), u"[provedores] a busca local falhou: "_qs);
        });
        acaoIdentidade = _encontrar;
    }
    coluna->addWidget(_secao(t(u"Identidade"), acaoIdentidade, identidade));

    // Behaviour
    QList<QWidget*> comportamento;
    comportamento << _par(_campo(t(u"Modelo padrão"), _modelo), _campoVisiveis());
    {
        const int linhas = _largoMontado ? 3 : 4;
        const int alturaDaLinha = _sistema->fontMetrics().lineSpacing();
        _sistema->setMinimumHeight(alturaDaLinha * 2 + 2 * tema::espaco::m);
        _sistema->setMaximumHeight(alturaDaLinha * linhas + 2 * tema::espaco::m + 4);
        comportamento << _campo(t(u"Instrução de sistema (opcional)"), _sistema);
    }
    const double temperatura = pParaTeste.temperature.value_or(0.7);
    comportamento << _par(_chave(
                              t(u"Enviar imagens (visão)"), t(u"Desligue se o modelo não aceitar imagens."),
                              pParaTeste.supportsVision, [this](bool v) { pParaTeste.supportsVision = v; },
                              QStringLiteral("visao")),
                          _deslizador(
                              t(u"Temperatura"), formatos::formatarNumero(temperatura, 1), 0, 20,
                              int(std::lround(temperatura * 10)),
                              [this](int v) {
                                  pParaTeste.temperature = v / 10.0;
                                  if (auto* m = findChild<QLabel*>(QStringLiteral("temperaturaValor")))
                                      m->setText(formatos::formatarNumero(v / 10.0, 1));
                              },
                              // The value in the language's own decimals: 0,7 in Portuguese, 0.7 in English.
                              [](int v) { return formatos::formatarNumero(v / 10.0, 1); },
                              QStringLiteral("temperatura")));
    comportamento << _par(
        _chave(
            t(u"Pesquisar na internet"), t(u"Oferece busca web quando ela estiver ligada na conversa."),
            pParaTeste.supportsWeb, [this](bool v) { pParaTeste.supportsWeb = v; },
            QStringLiteral("pesquisarNaInternet")),
        _chave(
            t(u"Gerar imagens"), t(u"Usa /v1/images/generations com o mesmo modelo selecionado no chat."),
            pParaTeste.supportsImageGeneration, [this](bool v) { pParaTeste.supportsImageGeneration = v; },
            QStringLiteral("gerarImagens")));
    comportamento << _chave(
        t(u"Usar quando os créditos do motor acabarem"),
        t(u"O Lumora só muda para este provedor quando a rota escolhida confirmar crédito ou "
          u"cota esgotados."),
        pParaTeste.fallbackCoding, [this](bool v) { pParaTeste.fallbackCoding = v; },
        QStringLiteral("usarQuandoCreditosAcabarem"));
    coluna->addWidget(_secao(t(u"Comportamento"), nullptr, comportamento));

    // Advanced
    QList<QWidget*> avancado;
    QWidget* acaoAvancado = nullptr;
    if (presetId != u"lumora") {
        auto* recomendado = componentes::botao(t(u"recomendado"));
        recomendado->setObjectName(QStringLiteral("recomendado"));
        connect(recomendado, &QPushButton::clicked, this, &ProviderPage::_recomendado);
        acaoAvancado = recomendado;
        const qint64 limite =
            pParaTeste.resumoLimite.value_or(models::limiteDeResumoRecomendado(pParaTeste.presetId));
        const int passo = int(std::clamp<qint64>((limite + 2'000) / 4'000, 1, 15));
        auto milhares = [](int passo) { return QString::number(passo * 4); };
        _linhaResumo = _deslizador(
            t(u"Resumir a partir de"), milhares(passo) + u'k', 1, 15, passo,
            [this, milhares](int v) {
                pParaTeste.resumoLimite = qint64(v) * 4'000;
                if (auto* m = findChild<QLabel*>(QStringLiteral("resumirAPartirDeValor")))
                    m->setText(milhares(v) + u'k');
            },
            [milhares](int v) { return t(u"{n} mil tokens").replace(u"{n}"_qs, milhares(v)); },
            QStringLiteral("resumirAPartirDe"));
        _linhaResumo->setVisible(pParaTeste.autoResumo.value_or(true));
        avancado << _par(
            _chave(
                t(u"Resumir conversa longa automaticamente"),
                t(u"O começo da conversa vira um resumo e para de ser reenviado a cada pergunta."),
                pParaTeste.autoResumo.value_or(true),
                [this](bool v) {
                    pParaTeste.autoResumo = v;
                    if (_linhaResumo) _linhaResumo->setVisible(v);
                },
                QStringLiteral("resumirAutomaticamente")),
            _linhaResumo);
    }
    avancado << _par(_campo(t(u"Voltas de ferramenta (opcional)"), _voltas),
                     _campo(t(u"Tempo máximo do ciclo em minutos (opcional)"), _minutos));
    avancado << componentes::rotulo(
        t(u"Deixe em branco para usar o limite automático. Estes campos existem "
          u"principalmente para proteger modelos locais; provedores da casa e oficiais "
          u"já recebem limites maiores por modo."),
        "legenda");
    coluna->addWidget(_secao(t(u"Avançado"), acaoAvancado, avancado));

    auto* status = new QWidget;
    _lugarDoStatus = new QVBoxLayout(status);
    _lugarDoStatus->setContentsMargins(0, 0, 0, 0);
    coluna->addWidget(status);
    auto* cartao = new QWidget;
    _lugarDoCartao = new QVBoxLayout(cartao);
    _lugarDoCartao->setContentsMargins(0, 0, 0, 0);
    coluna->addWidget(cartao);

    _testar = componentes::botao(t(u"Testar"), "contorno");
    _testar->setObjectName(QStringLiteral("testar"));
    connect(_testar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_test(), u"[provedores] o teste falhou: "_qs); });
    _salvar = componentes::botao(t(u"Salvar"), "preenchido");
    _salvar->setObjectName(QStringLiteral("salvar"));
    connect(_salvar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_save(), u"[provedores] nao salvei o provedor: "_qs); });
    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(tema::espaco::m);
    if (_largoMontado) {
        botoes->addStretch();
        botoes->addWidget(_testar);
        botoes->addWidget(_salvar);
    } else {
        botoes->addWidget(_testar, 1);
        botoes->addWidget(_salvar, 1);
    }
    coluna->addLayout(botoes);
}

QWidget* ProviderPage::_caixaDeStatus() {
    if (!mensagemParaTeste) return nullptr;
    const tema::Cores& cores = tema::atual().cores();
    const QColor cor = sucessoParaTeste ? QColor(tema::fixas::encontrado) : cores.erro;
    QColor fundo = cor;
    fundo.setAlphaF(0.10);
    auto* caixa = new QFrame;
    caixa->setObjectName(QStringLiteral("caixaDeStatus"));
    caixa->setStyleSheet(QStringLiteral("QFrame#caixaDeStatus { background: %1; border: 1px solid %2; "
                                        "border-radius: %3px; }")
                             .arg(tema::css(fundo), tema::css(cor))
                             .arg(tema::raio::cartao));
    auto* l = new QHBoxLayout(caixa);
    l->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    l->setSpacing(tema::espaco::m);
    auto* icone = new QLabel;
    icone->setPixmap(
        recursos::iconeDaInterface(sucessoParaTeste ? QStringLiteral("marcado") : QStringLiteral("erro"), cor)
            .pixmap(20, 20));
    l->addWidget(icone, 0, Qt::AlignTop);
    auto* texto = componentes::rotulo(*mensagemParaTeste);
    texto->setObjectName(QStringLiteral("mensagemDeStatus"));
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texto->setStyleSheet(
        QStringLiteral("color: %1;").arg(tema::css(sucessoParaTeste ? cores.naSuperficie : cores.erro)));
    l->addWidget(texto, 1);
    return caixa;
}

void ProviderPage::_atualizarVista() {
    // The official layout is a handful of rows without text fields: it is redrawn whole.
    if (ehOficial() && !_montando) {
        _montar();
        return;
    }
    // A status box added above the buttons pushes them down: Save, when it was whole in the
    // view, stays whole (the person's eyes are on it after a Test or a failed Save).
    if (_salvar && !_montando && _rolagem->widget()) {
        const QRect r(_salvar->mapTo(_rolagem->viewport(), QPoint(0, 0)), _salvar->size());
        if (_rolagem->viewport()->rect().contains(r)) {
            // The form's new height is known once the scroll bar's range changes.
            auto* uma = new QObject(this);
            connect(_rolagem->verticalScrollBar(), &QScrollBar::rangeChanged, uma, [this, uma] {
                uma->deleteLater();
                if (_salvar) _rolagem->ensureWidgetVisible(_salvar, 0, tema::espaco::g);
            });
            QTimer::singleShot(1000, uma, &QObject::deleteLater);
        }
    }
    const tema::Cores& cores = tema::atual().cores();
    if (_testar) {
        _testar->setEnabled(!ocupadoParaTeste &&
                            (!ehOficial() || (estadoContaParaTeste && estadoContaParaTeste->instalado)));
        if (ocupadoParaTeste) {
            if (!_giro) {
                _giro = new QVariantAnimation(this);
                _giro->setStartValue(0.0);
                _giro->setEndValue(360.0);
                _giro->setDuration(900);
                _giro->setLoopCount(-1);
                QPointer<QPushButton> b(_testar);
                const bool preenchido = ehOficial();
                connect(_giro, &QVariantAnimation::valueChanged, this, [b, preenchido](const QVariant& v) {
                    const tema::Cores& c = tema::atual().cores();
                    if (b) b->setIcon(giro(v.toReal(), preenchido ? c.naPrimaria : c.primaria));
                });
                _giro->start();
            }
        } else {
            if (_giro) {
                _giro->stop();
                _giro->deleteLater();
                _giro = nullptr;
            }
            // The filled code test of the official layout carries no icon at rest.
            _testar->setIcon(
                ehOficial() ? QIcon() : recursos::iconeDaInterface(QStringLiteral("radar"), cores.primaria));
        }
    }
    if (_salvar) _salvar->setEnabled(!ocupadoParaTeste);
    if (_visiveis) {
        _visiveis->setEnabled(!ocupadoParaTeste);
        _visiveis->setText(textoDosVisiveis());
    }
    if (_encontrar) _encontrar->setEnabled(!ocupadoParaTeste);
    _buscarModelos->setEnabled(!ocupadoParaTeste);
    _buscarModelos->setIcon(recursos::iconeDaInterface(QStringLiteral("buscar"), cores.naSuperficieVariante));
    _campoChave->setEchoMode(_chaveOculta ? QLineEdit::Password : QLineEdit::Normal);
    _olho->setIcon(recursos::iconeDaInterface(
        _chaveOculta ? QStringLiteral("olho") : QStringLiteral("olhoFechado"), cores.naSuperficieVariante));
    _olho->setToolTip(_chaveOculta ? t(u"Mostrar chave") : t(u"Esconder chave"));
    if (_lugarDoStatus) {
        while (QLayoutItem* item = _lugarDoStatus->takeAt(0)) {
            componentes::tirarDaTela(item->widget());
            delete item;
        }
        if (QWidget* caixa = _caixaDeStatus()) _lugarDoStatus->addWidget(caixa);
    }
    if (_lugarDoCartao) {
        while (QLayoutItem* item = _lugarDoCartao->takeAt(0)) {
            componentes::tirarDaTela(item->widget());
            delete item;
        }
        if (QWidget* cartao = _matrizCertificacaoCode()) _lugarDoCartao->addWidget(cartao);
    }
}

void ProviderPage::_definirMensagem(const QString& texto, bool sucesso) {
    mensagemParaTeste = texto;
    sucessoParaTeste = sucesso;
}

void ProviderPage::_mensagemDe(std::exception_ptr falha) {
    _definirMensagem(textoDaFalha(falha), false);
}

void ProviderPage::_fechar(std::optional<ProviderProfile> resultado) {
    if (_fechado) return;
    _fechado = true;
    if (vigiaParaTeste) vigiaParaTeste->parar();
    Q_EMIT fechou(std::move(resultado));
    if (auto* nav = qobject_cast<Navegador*>(parentWidget()))
        nav->retirar(this);
    else
        deleteLater();
}

QCoro::Task<std::optional<ProviderProfile>>
ProviderPage::abrir(const Preset* preset, std::optional<ProviderProfile> perfil, Provedores& provedores) {
    Navegador* nav = Navegador::atual();
    if (!nav) co_return std::nullopt;
    auto* pagina = new ProviderPage(preset, std::move(perfil), provedores);
    auto resposta = std::make_shared<QPromise<std::optional<ProviderProfile>>>();
    resposta->start();
    QFuture<std::optional<ProviderProfile>> futuro = resposta->future();
    connect(pagina, &ProviderPage::fechou, [resposta](std::optional<ProviderProfile> r) {
        resposta->addResult(std::move(r));
        resposta->finish();
    });
    nav->empurrar(pagina);
    co_return co_await futuro;
}

// ---- the form's flows

ProviderProfile& ProviderPage::_collect() {
    const QString nome = _nome->text().trimmed();
    pParaTeste.name = nome.isEmpty() ? QStringLiteral("Provedor") : nome;
    pParaTeste.baseUrl = _url->text().trimmed();
    pParaTeste.model = _modelo->text().trimmed();
    pParaTeste.systemPrompt = _sistema->toPlainText().trimmed();
    auto inteiro = [](const QLineEdit* campo) -> std::optional<qint64> {
        bool ok = false;
        const qint64 v = campo->text().trimmed().toLongLong(&ok);
        if (!ok || v < 1) return std::nullopt;
        return v;
    };
    pParaTeste.voltasFerramenta = inteiro(_voltas);
    pParaTeste.minutosCicloFerramentas = inteiro(_minutos);
    return pParaTeste;
}

QCoro::Task<> ProviderPage::_test() {
    if (ocupadoParaTeste) co_return;
    QPointer<ProviderPage> eu(this);
    ocupadoParaTeste = true;
    mensagemParaTeste.reset();
    _atualizarVista();
    const bool oficial = ehOficial();
    bool redesenhar = false;
    try {
        const ProviderProfile inicio = _collect();
        ProviderProfile perfil = inicio;
        QString chave = oficial ? QString() : _campoChave->text().trimmed();
        if (chave.isEmpty() && !oficial) {
            const QString id = perfil.id;
            chave = co_await _provedores.chaveDoPerfil(id);
            if (!eu) co_return;
        }
        if (oficial) {
            const QString runtime = perfil.runtimeId;
            const EstadoRuntimeOficial e = co_await RuntimeOficial::estado(runtime);
            if (!eu) co_return;
            ++_geracaoDoEstado;
            estadoContaParaTeste = e;
            if (!e.instalado || (e.podeInformarLogin && !e.conectado)) throw FalhaRuntimeOficial(e.mensagem);
        }
        std::shared_ptr<LlmTransport> transporte = registry::transportFor(perfil);
        const QStringList modelos = co_await transporte->models(chave, perfil);
        if (!eu) co_return;
        perfil.models = modelos;
        pParaTeste.models = modelos;
        const bool semModelo =
            perfil.model.trimmed().isEmpty() || (oficial && !modelos.contains(perfil.model));
        if (semModelo && !modelos.isEmpty()) {
            perfil.model =
                modelos.contains(QStringLiteral("Lumora")) ? QStringLiteral("Lumora") : modelos.first();
            pParaTeste.model = perfil.model;
            _modelo->setText(perfil.model);
        }
        if (oficial) {
            const ProviderProfile validar = perfil;
            co_await RuntimeOficial::validarConta(validar);
            if (!eu) co_return;
            ++_geracaoDoEstado;
            estadoContaParaTeste = EstadoRuntimeOficial{true, true, perfil.name, true};
        }
        co_await _provedores.detectarCapacidades(perfil, chave);
        if (!eu) co_return;
        std::optional<CertificacaoCode> veredicto;
        const QString modelo = perfil.model.trimmed();
        if (!modelo.isEmpty()) {
            if (oficial) {
                const QString runtime = perfil.runtimeId;
                const QString versao = co_await RuntimeOficial::versaoInstalada(runtime);
                if (!eu) co_return;
                _versaoInstalada = versao;
                veredicto = co_await CertificacaoDeModelo::sondarRuntimeOficialCompleta(modelo, perfil,
                                                                                        *transporte, versao);
            } else {
                veredicto = co_await CertificacaoDeModelo::sondarCompleta(chave, modelo, perfil, *transporte);
            }
            if (!eu) co_return;
        }
        // What the test learned joins the form as it is now: a switch or slider moved during
        // a long test stays moved, and a flag the test set is drawn into its switch.
        perfil = comOQueOTesteMudou(_collect(), inicio, perfil);
        if (_editando || oficial) {
            const ProviderProfile guardar = perfil;
            co_await _provedores.salvarProvedor(guardar);
            if (!eu) co_return;
        }
        pParaTeste = perfil;
        redesenhar = !oficial;
        QStringList linhas;
        linhas << t(u"{n} modelo(s) disponíveis.").replace(u"{n}"_qs, QString::number(modelos.size()));
        if (oficial) linhas << t(u"Conta validada pelo cliente oficial; o Lumora não copiou seu token.");
        if (perfil.zuSync) linhas << t(u"Conta reconhecida: dá para sincronizar o histórico.");
        if (perfil.supportsWeb) linhas << t(u"Pesquisa na internet habilitada.");
        if (perfil.supportsImageGeneration)
            linhas << t(u"Geração de imagens habilitada em /v1/images/generations.");
        if (veredicto) {
            const QString nivel = veredicto->completa() ? t(u"homologação completa")
                                  : veredicto->estado == EstadoCertificacaoCode::aprovado
                                      ? t(u"aprovação básica")
                                      : t(u"não aprovado");
            linhas << u"Code: " + nivel + u" — " + certificacao_modelo::textoParaMostrar(veredicto->motivo);
        }
        _definirMensagem(linhas.join(u'\n'), true);
    } catch (...) {
        if (!eu) co_return;
        _mensagemDe(std::current_exception());
    }
    if (!eu) co_return;
    ocupadoParaTeste = false;
    if (redesenhar)
        _montar();
    else
        _atualizarVista();
}

QCoro::Task<> ProviderPage::_save() {
    // One save at a time: a second click while one runs does nothing.
    if (ocupadoParaTeste || _fechado) co_return;
    QPointer<ProviderPage> eu(this);
    const ProviderProfile perfil = _collect();
    if (perfil.baseUrl.isEmpty()) {
        _definirMensagem(t(u"Informe a URL base (ex.: {url}).")
                             .replace(u"{url}"_qs, QString::fromUtf16(presets::kBaseUrlDaCasa)),
                         false);
        _atualizarVista();
        co_return;
    }
    ocupadoParaTeste = true;
    mensagemParaTeste.reset();
    _atualizarVista();
    // The house key is left as it is. A typed key is stored, also one typed before the
    // stored key was read; an empty field deletes the stored key only once that key was
    // read (a read still running or a vault that could not be read leaves it alone).
    std::optional<QString> chave;
    const QString digitada = _campoChave->text().trimmed();
    if (!_casaEmbutida && (chaveCarregadaParaTeste || !digitada.isEmpty())) chave = digitada;
    std::exception_ptr falha;
    bool cofre = false;
    auto causa = CofreIndisponivel::Causa::semResposta;
    try {
        co_await _provedores.salvarProvedor(perfil, chave);
    } catch (const CofreIndisponivel& e) {
        cofre = true;
        causa = e.causa();
    } catch (...) {
        falha = std::current_exception();
    }
    if (!eu) co_return;
    if (cofre || falha) {
        if (cofre && chave && chave->isEmpty())
            _definirMensagem(
                t(u"O cofre de senhas do sistema não respondeu — a chave guardada não foi apagada."), false);
        else if (cofre)
            _definirMensagem(fraseDaChaveNaoGuardada(causa), false);
        else
            _mensagemDe(falha);
        ocupadoParaTeste = false;
        _atualizarVista();
        co_return;
    }
    const QString id = perfil.id;
    try {
        co_await _provedores.definirProvedorAtivo(id);
    } catch (...) {
    }
    if (!eu) co_return;
    try {
        const ProviderProfile buscar = perfil;
        co_await _provedores.buscarModelos(buscar);
    } catch (...) {
        // The profile is saved; its model list can be fetched later.
    }
    if (!eu) co_return;
    try {
        co_await _provedores.recarregarConta();
    } catch (...) {
    }
    if (!eu) co_return;
    ocupadoParaTeste = false;
    ProviderProfile salvo = perfil;
    for (const ProviderProfile& p : _provedores.provedores())
        if (p.id == id) salvo = p;
    _fechar(salvo);
}

QCoro::Task<> ProviderPage::_remover() {
    if (!_editando || _casaEmbutida || ocupadoParaTeste) co_return;
    QPointer<ProviderPage> eu(this);
    const QString titulo = t(u"Remover provedor?");
    const QString texto = t(u"A chave salva neste aparelho também será apagada.");
    const QString confirmar = t(u"Remover");
    const Confirmacao pedir = confirmacao();
    const bool sim = co_await pedir(this, titulo, texto, confirmar);
    if (!eu || !sim) co_return;
    const QString id = pParaTeste.id;
    ocupadoParaTeste = true;
    mensagemParaTeste.reset();
    _atualizarVista();
    std::exception_ptr falha;
    bool cofre = false;
    try {
        co_await _provedores.removerProvedor(id);
    } catch (const CofreIndisponivel&) {
        cofre = true;
    } catch (...) {
        falha = std::current_exception();
    }
    if (!eu) co_return;
    ocupadoParaTeste = false;
    if (cofre || falha) {
        // The profile stays, and so does the page: the key was not deleted.
        if (cofre)
            _definirMensagem(
                t(u"O cofre de senhas do sistema não apagou a chave — o provedor não foi removido."), false);
        else
            _mensagemDe(falha);
        _atualizarVista();
        co_return;
    }
    _fechar(std::nullopt);
}

QCoro::Task<> ProviderPage::_detectarServidorLocal() {
    if (ocupadoParaTeste) co_return;
    QPointer<ProviderPage> eu(this);
    ocupadoParaTeste = true;
    _definirMensagem(t(u"Procurando servidores neste computador…"), true);
    _atualizarVista();
    try {
        const std::optional<QString> somente = pParaTeste.presetId;
        const QList<ProvedorLocalEncontrado> achados = co_await ProvedoresLocais::detectar(somente);
        if (!eu) co_return;
        if (achados.isEmpty()) {
            _definirMensagem(
                t(u"Não encontrei esse servidor no computador. Abra o programa, inicie o servidor local "
                  u"e tente novamente."),
                false);
        } else {
            const ProvedorLocalEncontrado& s = achados.first();
            _url->setText(s.baseUrl);
            ProvedoresLocais::aplicarAoPerfil(pParaTeste, s);
            if (!s.modelos.isEmpty()) _modelo->setText(pParaTeste.model);
            _definirMensagem(s.modelos.isEmpty() ? t(u"{nome} encontrado.").replace(u"{nome}"_qs, s.nome)
                                                 : t(u"{nome} encontrado · {n} modelo(s).")
                                                       .replace(u"{nome}"_qs, s.nome)
                                                       .replace(u"{n}"_qs, QString::number(s.modelos.size())),
                             true);
        }
    } catch (...) {
        if (!eu) co_return;
        _mensagemDe(std::current_exception());
    }
    if (!eu) co_return;
    ocupadoParaTeste = false;
    _atualizarVista();
}

void ProviderPage::_abrirLoginConta() {
    if (!pParaTeste.keyUrl || pParaTeste.keyUrl->trimmed().isEmpty()) return;
    const QString endereco = pParaTeste.keyUrl->trimmed();
    bool abriu = false;
    try {
        abriu = abridorDeEnderecos()(QUrl(endereco));
    } catch (...) {
    }
    if (!abriu) AvisoNoTopo::avisarNoTopo(this, endereco);
}

QCoro::Task<> ProviderPage::_pickModel() {
    QPointer<ProviderPage> eu(this);
    if (pParaTeste.models.isEmpty()) {
        co_await _test();
        if (!eu) co_return;
        // The list had to be fetched first, and the test already filled in the one model there
        // is: nothing is left to choose, and a picker rising seconds after the click would only
        // surprise the person.
        if (pParaTeste.models.size() == 1) co_return;
    }
    if (pParaTeste.models.isEmpty() || ocupadoParaTeste) co_return;
    const QStringList modelos = pParaTeste.models;
    const QString atual = _modelo->text();
    const bool ehLargo = largo();
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 520;
    opcoes.altura = 560;
    if (!ehLargo) {
        // A sheet from below, as tall as its share of the window (it sizes itself).
        opcoes.altura = window()->height();
        opcoes.aoFundo = true;
    }
    auto construir = [modelos, atual, ehLargo](largura::Painel& painel) -> QWidget* {
        auto* folha = new ModelSheet(modelos, atual, ehLargo);
        QPointer<largura::Painel> p(&painel);
        QObject::connect(folha, &ModelSheet::escolheu, folha, [p](const QString& m) {
            if (p) p->fechar(m);
        });
        return folha;
    };
    const auto escolhido = co_await largura::abrirPainel(this, std::move(construir), opcoes);
    if (!eu || !escolhido) co_return;
    _modelo->setText(escolhido->toString());
    pParaTeste.model = escolhido->toString().trimmed();
    _atualizarVista();
}

QCoro::Task<> ProviderPage::_escolherVisiveis() {
    QPointer<ProviderPage> eu(this);
    if (pParaTeste.models.isEmpty()) {
        co_await _test();
        if (!eu) co_return;
    }
    if (pParaTeste.models.isEmpty() || ocupadoParaTeste) co_return;
    const QStringList modelos = pParaTeste.models;
    const std::optional<QStringList> atuais = pParaTeste.modelosVisiveis;
    const QString presetId = pParaTeste.presetId.value_or(QString());
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 520;
    opcoes.altura = 600;
    const Provedores* provedores = &_provedores;
    auto construir = [modelos, atuais, presetId, provedores](largura::Painel& painel) -> QWidget* {
        auto* folha = new VisiveisSheet(modelos, atuais, presetId, *provedores);
        QPointer<largura::Painel> p(&painel);
        QObject::connect(folha, &VisiveisSheet::aplicou, folha, [p](const QStringList& r) {
            if (p) p->fechar(r);
        });
        QObject::connect(folha, &VisiveisSheet::cancelou, folha, [p] {
            if (p) p->fechar();
        });
        return folha;
    };
    const auto resultado = co_await largura::abrirPainel(this, std::move(construir), opcoes);
    if (!eu || !resultado) co_return;
    const QStringList lista = resultado->toStringList();
    if (lista.isEmpty())
        pParaTeste.modelosVisiveis.reset();
    else
        pParaTeste.modelosVisiveis = lista;
    _atualizarVista();
}

void ProviderPage::_recomendado() {
    pParaTeste.autoResumo = true;
    pParaTeste.resumoLimite = models::limiteDeResumoRecomendado(pParaTeste.presetId);
    _montar();
}

QWidget* ProviderPage::_matrizCertificacaoCode() {
    QString modelo = _modelo->text().trimmed();
    if (modelo.isEmpty()) modelo = pParaTeste.model.trimmed();
    if (modelo.isEmpty()) return nullptr;
    const QString assinatura = CertificacaoDeModelo::assinaturaAmbiente(
        modelo, pParaTeste, ehOficial() ? _versaoInstalada : QString());
    const CertificacaoCode veredicto = CertificacaoDeModelo::avaliar(pParaTeste, modelo, assinatura);
    if (veredicto.provas.empty()) return nullptr;
    return new CartaoDeHomologacao(veredicto);
}

void ProviderPage::_aplicarApplicationState(Qt::ApplicationState estado) {
    if (estado != Qt::ApplicationActive || !ehOficial() || ocupadoParaTeste || _fechado) return;
    assincrono::soltar(_carregarEstadoConta(), u"[provedores] nao li o estado do cliente oficial: "_qs);
}
