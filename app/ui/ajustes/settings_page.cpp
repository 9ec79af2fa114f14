#include "ui/ajustes/settings_page.h"
#include "ui/sinapses/ajustes_das_sinapses.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/obsidian/cofre_obsidian.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ia_local/ia_local.h"
#include "novidades/tela.h"
#include "ui/ajustes/comandos_page.h"
#include "ui/ajustes/conexoes_page.h"
#include "ui/ajustes/diagnostico_coding_page.h"
#include "ui/ajustes/importacao_page.h"
#include "ui/ajustes/memoria_page.h"
#include "ui/ajustes/personalidade_page.h"
#include "ui/ajustes/worktrees_page.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/conta/atualizar_provedor.h"
#include "ui/conta/cartao_provedor.h"
#include "ui/conta/entrar.h"
#include "ui/conta/onboarding_page.h"
#include "ui/conta/pagina_legal.h"
#include "ui/conta/provider_page.h"
#include "ui/ia_local/servidor_local_painel.h"
#include "ui/perfis_agentes_page/perfis_agentes_page.h"
#include "ui/permissoes/permissoes_page.h"
#include "ui/personalizar_page/personalizar_page.h"
#include "ui/tarefas/tarefas_longas_page.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SettingsPage::SettingsPage(const QString& secao, Provedores& provedores, SessaoDaConta& sessao,
                           const ConversaAberta& aberta, const AjustesDaConversa& ajustes, QWidget* pai,
                           ServicosDosAjustes daPagina)
    : QWidget(pai), _provedores(provedores), _sessao(sessao), _ajustes(ajustes), _daPagina(daPagina),
      _secao(secao) {
    // A row: the rail (only as a page of its own on a wide window), its divider, the hub.
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    // The hub is taller than most windows: its rows keep their own height and the page scrolls.
    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna);
    rolagem->setObjectName(u"ajustes-rolagem"_qs);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    linha->addWidget(rolagem, 1);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Ajustes"_qs), "tituloDePagina"));
    if (secao == u"conta") {
        coluna->addWidget(componentes::rotulo(idioma::t(u"Conta"_qs), "tituloDeLista"));
        coluna->addWidget(componentes::rotulo(idioma::t(u"Modo local, sem conta"_qs), "subtituloDeLista"));
        if (entrar::ehConvidado(_provedores, _sessao)) {
            auto* criar = componentes::botao(idioma::t(u"Criar conta"_qs));
            criar->setObjectName(QStringLiteral("ajustes-criar-conta"));
            connect(criar, &QPushButton::clicked, this, [this] {
                assincrono::soltar(
                    [](QPointer<QWidget> pagina, SessaoDaConta* sessao) -> QCoro::Task<> {
                        if (pagina) co_await entrar::abrirEntrar(pagina, true, *sessao);
                    }(this, &_sessao),
                    u"[conta] "_qs);
            });
            coluna->addWidget(criar, 0, Qt::AlignLeft);
        }
    }
    coluna->addWidget(componentes::rotulo(idioma::t(u"Provedores"_qs), "tituloDeLista"));
    // The section opens with the official clients' updates (nothing while none is in use).
    auto* atualizacoes = new LinhaAtualizarProvedores(this);
    atualizar_provedor::ligar(atualizacoes);
    coluna->addWidget(atualizacoes);
    _cartoes = new QVBoxLayout;
    _cartoes->setSpacing(tema::espaco::m);
    coluna->addLayout(_cartoes);
    _montarCartoes();
    connect(&_provedores, &Provedores::mudou, this, &SettingsPage::_montarCartoes);
    // The profile in use is the open conversation's.
    connect(&aberta, &ConversaAberta::mudou, this, &SettingsPage::_montarCartoes);
    coluna->addWidget(onboarding::botaoDoSeletor(this, idioma::t(u"Adicionar provedor"_qs), nullptr,
                                                 [this](const Preset& p) {
                                                     _presetEscolhido = &p;
                                                     Q_EMIT provedorEscolhido(p.id);
                                                     onboarding::abrirEditor(&p);
                                                 }),
                      0, Qt::AlignLeft);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Personalização"_qs), "tituloDeLista"));
    // Plugins, skills, connections and MCP servers: the personalise page, on its skills section.
    auto* personalizar = componentes::botao(idioma::t(u"Personalizar"_qs));
    personalizar->setObjectName(QStringLiteral("abrirPersonalizar"));
    connect(personalizar, &QPushButton::clicked, this, [this] {
        tela_no_layout::abrirTela(
            this, QStringLiteral("personalizar"),
            [] { return PersonalizarPage::doSistema(SecaoPersonalizar::habilidades); },
            DestinoDoTrilho::personalizar, Navegador::atual());
    });
    coluna->addWidget(personalizar, 0, Qt::AlignLeft);
    auto* personalidade = componentes::botao(idioma::t(u"Personalidade"_qs));
    personalidade->setObjectName(QStringLiteral("abrirPersonalidade"));
    connect(personalidade, &QPushButton::clicked, this, [] {
        if (Navegador* nav = Navegador::atual()) nav->empurrar(new PersonalidadePage);
    });
    coluna->addWidget(personalidade, 0, Qt::AlignLeft);
    // What the assistant remembers of the person, and the switch that turns it off.
    auto* memoria = componentes::botao(idioma::t(u"Memória"_qs));
    memoria->setObjectName(QStringLiteral("abrirMemoria"));
    connect(memoria, &QPushButton::clicked, this, [] {
        if (Navegador* nav = Navegador::atual()) nav->empurrar(new MemoriaPage);
    });
    coluna->addWidget(memoria, 0, Qt::AlignLeft);
    auto* importar = componentes::botao(idioma::t(u"Importar de outros assistentes"_qs));
    importar->setObjectName(QStringLiteral("abrirImportacao"));
    connect(importar, &QPushButton::clicked, this, [] {
        if (Navegador* nav = Navegador::atual()) nav->empurrar(new ImportacaoPage);
    });
    coluna->addWidget(importar, 0, Qt::AlignLeft);
    // The slash commands typed in the chat.
    auto* comandos = componentes::botao(idioma::t(u"Comandos"_qs));
    comandos->setObjectName(QStringLiteral("abrirComandos"));
    connect(comandos, &QPushButton::clicked, this, [this] {
        if (Navegador* nav = Navegador::atual())
            nav->empurrar(new ComandosPage({_daPagina.comandos, _daPagina.projetoDosComandos}));
    });
    coluna->addWidget(comandos, 0, Qt::AlignLeft);
    // The worker agents a conversation may delegate to.
    auto* perfis = componentes::botao(idioma::t(u"Perfis de agentes"_qs));
    perfis->setObjectName(QStringLiteral("abrirPerfisAgentes"));
    connect(perfis, &QPushButton::clicked, this, [] {
        if (Navegador* nav = Navegador::atual()) nav->empurrar(new PerfisAgentesPage);
    });
    coluna->addWidget(perfis, 0, Qt::AlignLeft);
    _montarAparencia(coluna);
    // The companions: their list, the background mode, the eyes and the mascot shown.
    coluna->addWidget(componentes::rotulo(idioma::t(u"Sinapses"_qs), "tituloDeLista"));
    coluna->addWidget(new AjustesDasSinapses({_daPagina.store}));
    // Where a person looks for what the AI and the terminals may do.
    coluna->addWidget(componentes::rotulo(idioma::t(u"Permissões"_qs), "tituloDeLista"));
    auto* permissoes = componentes::botao(idioma::t(u"Permissões da IA e dos terminais"_qs));
    permissoes->setObjectName(QStringLiteral("abrirPermissoes"));
    connect(permissoes, &QPushButton::clicked, this, [] {
        if (Navegador* nav = Navegador::atual()) nav->empurrar(new PermissoesPage);
    });
    coluna->addWidget(permissoes, 0, Qt::AlignLeft);
    auto* worktrees = componentes::botao(idioma::t(u"Isolamento de tarefas"_qs));
    worktrees->setObjectName(QStringLiteral("abrirWorktrees"));
    connect(worktrees, &QPushButton::clicked, this, [this] {
        if (Navegador* nav = Navegador::atual()) nav->empurrar(new WorktreesPage(nullptr, _daPagina));
    });
    coluna->addWidget(worktrees, 0, Qt::AlignLeft);
    _montarTarefasLongas(coluna);
    _montarDiagnostico(coluna);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Conexões"_qs), "tituloDeLista"));
    auto* conexoes =
        componentes::botao(idioma::t(u"Lugares, servidores SSH, Obsidian e extensão do navegador"_qs));
    conexoes->setObjectName(QStringLiteral("abrirConexoes"));
    connect(conexoes, &QPushButton::clicked, this, [this] {
        if (Navegador* nav = Navegador::atual())
            nav->empurrar(new ConexoesPage(_daPagina.cofre(), _daPagina.integracaoNavegador()));
    });
    coluna->addWidget(conexoes, 0, Qt::AlignLeft);
    _montarServidorLocal(coluna);

    // The maker's documents open on its website.
    coluna->addWidget(componentes::rotulo(idioma::t(u"Sobre o Lumora"_qs), "tituloDeLista"));
    // The links wrap to a new row rather than cut their words: four of them do not fit a
    // narrow window in most languages.
    auto* documentos = new LayoutDeFluxo(tema::espaco::p, tema::espaco::p);
    const std::pair<const char16_t*, const char16_t*> paginas[] = {
        {u"Quem somos", u"/quem-somos/"},
        {u"Funcionalidades", u"/funcionalidades/"},
        {u"Política de Privacidade", u"/privacidade/"},
        {u"Termos de Uso", u"/termos/"}};
    for (const auto& [titulo, caminho] : paginas) {
        const QString texto = idioma::t(QString::fromUtf16(titulo));
        const QString endereco = pagina_legal::endereco(QString::fromUtf16(caminho));
        auto* b = componentes::botao(texto);
        b->setObjectName(u"ajustes-legal"_qs + QString::fromUtf16(caminho).chopped(1));
        connect(b, &QPushButton::clicked, this, [this, texto, endereco] {
            assincrono::soltar(pagina_legal::abrirPaginaLegal(this, texto, endereco), u"[legal] "_qs);
        });
        documentos->addWidget(b);
    }
    coluna->addLayout(documentos);
    coluna->addStretch();
}

namespace settings_page {

OpcaoDeTema& opcaoDeTema() {
    static OpcaoDeTema opcao;
    return opcao;
}

FabricaDoTrilho& fabricaDoTrilho() {
    static FabricaDoTrilho fabrica;
    return fabrica;
}

namespace {
// The long tasks page offers the diagnostic export this hub owns.
[[maybe_unused]] const bool diagnosticoNasTarefas = [] {
    tarefas_longas_page::paginaDoDiagnostico() = [] { return new DiagnosticoCodingPage; };
    return true;
}();
} // namespace

} // namespace settings_page

// The local API server's panel, beside the connections: other programs on this computer (or
// listed machines of the network) use the local models through it.
void SettingsPage::_montarServidorLocal(QVBoxLayout* coluna) {
    auto* servidor = componentes::botao(idioma::t(u"Servidor local"_qs));
    servidor->setObjectName(QStringLiteral("abrirServidorLocal"));
    connect(servidor, &QPushButton::clicked, this, [this] {
        IaLocal& ia = _daPagina.iaLocal();
        if (Navegador* nav = Navegador::atual())
            nav->empurrar(new ServidorLocalPainel(ia.servidorLocal(), ia));
    });
    coluna->addWidget(servidor, 0, Qt::AlignLeft);
}

void SettingsPage::_montarAparencia(QVBoxLayout* coluna) {
    coluna->addWidget(componentes::rotulo(idioma::t(u"Aparência"_qs), "tituloDeLista"));
    auto* grade = new QGridLayout;
    grade->setHorizontalSpacing(tema::espaco::m);
    grade->setVerticalSpacing(tema::espaco::p);
    grade->setColumnStretch(2, 1);
    int linha = 0;
    const auto rotuloDe = [](const QString& texto, QWidget* campo) {
        auto* r = componentes::rotulo(texto, "secundario");
        r->setBuddy(campo);
        return r;
    };
    const settings_page::OpcaoDeTema& opcao = settings_page::opcaoDeTema();
    if (opcao.atual && opcao.trocar) {
        _tema = new QComboBox;
        _tema->setObjectName(u"ajustes-tema"_qs);
        _tema->addItem(idioma::t(u"Como o aparelho"_qs), u"system"_qs);
        _tema->addItem(idioma::t(u"Claro"_qs), u"light"_qs);
        _tema->addItem(idioma::t(u"Escuro"_qs), u"dark"_qs);
        _tema->setCurrentIndex(std::max(0, _tema->findData(opcao.atual())));
        connect(_tema, &QComboBox::activated, this, [this](int i) {
            const QString modo = _tema->itemData(i).toString();
            const settings_page::OpcaoDeTema& o = settings_page::opcaoDeTema();
            if (!o.trocar || (o.atual && o.atual() == modo)) return;
            assincrono::soltar(o.trocar(modo), u"[ajustes] tema: "_qs);
        });
        grade->addWidget(rotuloDe(idioma::t(u"Tema"_qs), _tema), linha, 0);
        grade->addWidget(_tema, linha++, 1);
    }
    _idioma = new QComboBox;
    _idioma->setObjectName(u"ajustes-idioma"_qs);
    // Each language by its own name; the device's choice in the person's words.
    for (const auto& [codigo, nome] : Idioma::nomes())
        _idioma->addItem(codigo.isEmpty() ? idioma::t(nome) : nome, codigo);
    const QString escolhido = _daPagina.store.preferenciasCarregadas() ? _daPagina.store.idioma() : QString();
    _idioma->setCurrentIndex(std::max(0, _idioma->findData(escolhido)));
    auto* nota = componentes::rotulo(
        idioma::t(
            u"O idioma novo vale para as telas abertas daqui em diante; reinicie o Lumora para ver todas nele."_qs),
        "legenda");
    nota->setObjectName(u"ajustes-idioma-nota"_qs);
    nota->setWordWrap(true);
    nota->setVisible(false);
    // The screens already built keep their words: a change says how to see them all in the new one.
    connect(_idioma, &QComboBox::activated, this, [this, nota, anterior = escolhido](int i) mutable {
        const QString codigo = _idioma->itemData(i).toString();
        if (codigo == anterior) return;
        anterior = codigo;
        assincrono::soltar(
            [](QString escolha) -> QCoro::Task<> { co_await Idioma::trocar(std::move(escolha)); }(codigo),
            u"[ajustes] idioma: "_qs);
        nota->setVisible(true);
    });
    grade->addWidget(rotuloDe(idioma::t(u"Idioma"_qs), _idioma), linha, 0);
    grade->addWidget(_idioma, linha++, 1);
    grade->addWidget(nota, linha++, 0, 1, 3);
    coluna->addLayout(grade);
}

void SettingsPage::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    _atualizarTrilho();
}

void SettingsPage::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _atualizarTrilho();
}

void SettingsPage::_atualizarTrilho() {
    bool noLayout = false;
    for (QWidget* w = parentWidget(); w && !noLayout; w = w->parentWidget())
        noLayout = qobject_cast<AreaDaTelaNoLayout*>(w) != nullptr;
    const bool comTrilho = !noLayout && Tela::ehLargo(this);
    if (comTrilho && !_trilho && settings_page::fabricaDoTrilho()) {
        // Home leaves the settings; the settings button is this page itself.
        QPointer<SettingsPage> eu = this;
        auto aoInicio = [eu] {
            if (!eu) return;
            if (auto* nav = qobject_cast<Navegador*>(eu->parentWidget())) nav->retirar(eu);
        };
        auto aoTarefas = [] {
            if (Navegador* nav = Navegador::atual()) nav->empurrar(new TarefasLongasPage);
        };
        _trilho = settings_page::fabricaDoTrilho()(this, _sessao, _provedores, std::move(aoInicio),
                                                   std::move(aoTarefas));
    }
    if (comTrilho && _trilho && !_divisorDoTrilho) {
        auto* divisor = new QFrame(this);
        divisor->setFrameShape(QFrame::NoFrame);
        divisor->setFixedWidth(1);
        divisor->setAttribute(Qt::WA_StyledBackground);
        divisor->setStyleSheet(u"background: %1;"_qs.arg(tema::css(tema::atual().cores().divisor)));
        _divisorDoTrilho = divisor;
        auto* linha = static_cast<QHBoxLayout*>(layout());
        linha->insertWidget(0, _trilho);
        linha->insertWidget(1, _divisorDoTrilho);
    }
    if (_trilho) {
        _trilho->setVisible(comTrilho);
        _divisorDoTrilho->setVisible(comTrilho);
    }
}

void SettingsPage::_montarCartoes() {
    const auto ativo = _provedores.provedorAtivo();
    // The house provider's chips follow the open conversation's mode (chat or code).
    QString assinatura =
        (ativo ? ativo->id : QString()) + (_ajustes.modoCodigo() ? u"|codigo"_qs : u"|chat"_qs);
    for (const ProviderProfile& p : _provedores.provedores())
        assinatura += u'|' + QString::fromStdString(json::compacto(p.toJson()));
    if (assinatura == _assinaturaDosCartoes) return;
    _assinaturaDosCartoes = assinatura;
    while (QLayoutItem* item = _cartoes->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (const ProviderProfile& p : _provedores.provedores()) {
        // The house provider is configured by the account, not by the editor.
        std::function<void()> abrir;
        if (!_provedores.ehDaCasa(p)) {
            Provedores* provedores = &_provedores;
            abrir = [p, provedores] {
                auto editar = [](ProviderProfile perfil, Provedores* provedores) -> QCoro::Task<> {
                    const std::optional<ProviderProfile> existente = perfil;
                    co_await ProviderPage::abrir(nullptr, existente, *provedores);
                };
                assincrono::soltar(editar(p, provedores), u"[provedores] o editor de provedor falhou: "_qs);
            };
        }
        _cartoes->addWidget(new CartaoDeProvedor(p, std::move(abrir), _provedores, _ajustes));
    }
}

void SettingsPage::_montarDiagnostico(QVBoxLayout* coluna) {
    // What protects the agent's coding work here, and the sanitised file for support.
    auto* diagnostico = componentes::botao(idioma::t(u"Segurança e diagnóstico"_qs));
    diagnostico->setObjectName(QStringLiteral("abrirDiagnostico"));
    connect(diagnostico, &QPushButton::clicked, this, [] {
        if (Navegador* nav = Navegador::atual()) nav->empurrar(new DiagnosticoCodingPage);
    });
    coluna->addWidget(diagnostico, 0, Qt::AlignLeft);
}

void SettingsPage::_montarTarefasLongas(QVBoxLayout* coluna) {
    // The missions, their resources and how much of the computer long tasks may take.
    auto* tarefas = componentes::botao(idioma::t(u"Tarefas longas"_qs));
    tarefas->setObjectName(QStringLiteral("abrirTarefasLongas"));
    connect(tarefas, &QPushButton::clicked, this, [] {
        if (Navegador* nav = Navegador::atual()) nav->empurrar(new TarefasLongasPage);
    });
    coluna->addWidget(tarefas, 0, Qt::AlignLeft);
}
