/*
 * Shows one of four sections (plugins, skills, connections, MCP servers) under a shared search
 * field, next to a list of what is already installed. irPara is the way between sections: it
 * updates the header and, when needed, has _montarConteudo replace the content widget. The
 * installed list is rebuilt on its own when the plugins, the skills catalogue or the MCP servers
 * change. The width decides between a side menu and chips with a strip, and separately between a
 * one-row and a stacked header. Services are optional functions and pointers, tested before use.
 */
#include "ui/personalizar_page/personalizar_page.h"

#include "core/base/assincrono.h"
#include "core/plugins_lumora/plugins_lumora.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/agentes_encontrados/agentes_encontrados_page.h"
#include "ui/automacoes_lumora_page/automacoes_lumora_page.h"
#include "ui/base/componentes.h"
#include "ui/base/esvaziar.h"
#include "ui/base/fluxo.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/loja_plugins_page/loja_plugins_page.h"
#include "ui/plugins_acoes/plugins_acoes.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace personalizar_page {

// The width the one-row header needs grows with the text scale: 660 pixels at scale 1, 730 at 1.5.
// `largura` is the room of the header alone, without the side menu and the margins.
bool cabecalhoLargo(int largura, double escala) {
    return largura >= 520 + 140 * escala;
}

// The switch has no default, here and in the two functions below, so a compiler with switch
// warnings on points to each of them when a section is added. The empty string at the end covers
// only a value outside the enum.
QString tituloDe(SecaoPersonalizar s) {
    switch (s) {
    case SecaoPersonalizar::plugins:
        return idioma::t(u"Plugins"_s);
    case SecaoPersonalizar::habilidades:
        return idioma::t(u"Habilidades"_s);
    case SecaoPersonalizar::conexoes:
        return idioma::t(u"Conexões"_s);
    case SecaoPersonalizar::mcp:
        return idioma::t(u"Servidores MCP"_s);
    }
    return {};
}

QString subtituloDe(SecaoPersonalizar s) {
    switch (s) {
    case SecaoPersonalizar::plugins:
        return idioma::t(u"Instale plugins para o Lumora trabalhar com as suas ferramentas."_s);
    case SecaoPersonalizar::habilidades:
        return idioma::t(u"Amplie o Lumora com habilidades para tarefas específicas."_s);
    case SecaoPersonalizar::conexoes:
        return idioma::t(u"Contas de outros serviços que a IA usa com a sua autorização."_s);
    case SecaoPersonalizar::mcp:
        return idioma::t(u"Ferramentas externas plugadas por servidores MCP."_s);
    }
    return {};
}

QString dicaDaBuscaDe(SecaoPersonalizar s) {
    switch (s) {
    case SecaoPersonalizar::plugins:
        return idioma::t(u"Procurar plugins"_s);
    case SecaoPersonalizar::habilidades:
        return idioma::t(u"Buscar habilidades"_s);
    case SecaoPersonalizar::conexoes:
        return idioma::t(u"Buscar conexão ou conta"_s);
    case SecaoPersonalizar::mcp:
        return idioma::t(u"Buscar servidor ou ferramenta MCP"_s);
    }
    return {};
}

// The result is grouped by section whatever the order of the inputs; that is why the catalogue is
// walked twice, first for skills and then for connections. Plugins enter even when switched off,
// while skills must pass the "ativas" filter, connections "conectado", and servers must be on. The
// prefix keeps keys from different sections apart: a plugin and a skill that share the id "notas"
// give "plugin-notas" and "habilidade-notas". The keys end up in object names.
QList<ItemInstalado> itensInstalados(const QList<ManifestoPluginLumora>& plugins, const QList<Json>& catalogo,
                                     const QList<ServidorMcp>& servidores) {
    QList<ItemInstalado> r;
    for (const ManifestoPluginLumora& m : plugins)
        r.append({SecaoPersonalizar::plugins, m.nome, u"plugin-"_s + m.id});
    for (const Json& registro : catalogo)
        if (habilidades_page::categoriaDe(registro) == u"habilidade" &&
            habilidades_page::passaFiltro(u"ativas"_s, registro))
            r.append({SecaoPersonalizar::habilidades, habilidades_page::textoDe(registro, "nome"),
                      u"habilidade-"_s + habilidades_page::textoDe(registro, "id")});
    for (const Json& registro : catalogo)
        if (habilidades_page::categoriaDe(registro) == u"conexao" &&
            habilidades_page::passaFiltro(u"conectado"_s, registro))
            r.append({SecaoPersonalizar::conexoes, habilidades_page::textoDe(registro, "nome"),
                      u"conexao-"_s + habilidades_page::textoDe(registro, "id")});
    for (const ServidorMcp& x : servidores)
        if (x.ligado) r.append({SecaoPersonalizar::mcp, x.nome, u"mcp-"_s + x.slug()});
    return r;
}

} // namespace personalizar_page

namespace {

// The order in which the sections are offered. _montarCabecalho pairs _fichas[i] and
// _botoesDoMenu[i] with kSecoes[i], so both lists must be filled by walking this array.
constexpr SecaoPersonalizar kSecoes[] = {SecaoPersonalizar::plugins, SecaoPersonalizar::habilidades,
                                         SecaoPersonalizar::conexoes, SecaoPersonalizar::mcp};

// Untranslated names, used to build object names that stay the same in any language.
QString nomeDe(SecaoPersonalizar s) {
    switch (s) {
    case SecaoPersonalizar::plugins:
        return u"plugins"_s;
    case SecaoPersonalizar::habilidades:
        return u"habilidades"_s;
    case SecaoPersonalizar::conexoes:
        return u"conexoes"_s;
    case SecaoPersonalizar::mcp:
        return u"mcp"_s;
    }
    return {};
}

// The category handed to HabilidadesPage, which differs from the section's own name: conexoes
// gives "conexao". The default also takes in plugins, but _montarConteudo asks only for the other
// three sections.
QString categoriaDe(SecaoPersonalizar s) {
    switch (s) {
    case SecaoPersonalizar::conexoes:
        return u"conexao"_s;
    case SecaoPersonalizar::mcp:
        return u"mcp"_s;
    default:
        return u"habilidade"_s;
    }
}

} // namespace

// Builds the page with the program's own services. AcoesDePlugins is shared by the lambdas that
// install and by the one that creates the store, so it lives as long as one of them does.
PersonalizarPage* PersonalizarPage::doSistema(SecaoPersonalizar primeira) {
    const AutomacoesLumoraPage::PecasDoSistema pecas = AutomacoesLumoraPage::pecasDoSistema();
    auto acoes = std::make_shared<AcoesDePlugins>(
        AcoesDePlugins::servicosDoSistema(pecas.plugins, pecas.loja, pecas.disponiveis));
    Servicos s;
    s.habilidades = [] { return HabilidadesPage::servicosDoSistema(); };
    s.plugins = &pecas.plugins;
    s.ultimoCatalogo = &HabilidadesPage::ultimoCatalogo();
    s.instalarPorLink = [acoes](QWidget* tela) { return acoes->instalarPorLink(tela); };
    s.instalarDeArquivo = [acoes](QWidget* tela) { return acoes->instalarDeArquivo(tela); };
    s.abrirAutomacoes = [](QWidget* tela) {
        tela_no_layout::abrirTela(
            tela, u"automacoes"_s, [] { return AutomacoesLumoraPage::doSistema(); }, std::nullopt,
            Navegador::atual());
    };
    // Plain pointers to the objects `pecas` refers to, not to `pecas` itself, which ends with this
    // function. They are captured because the store is created later, and again each time its tab
    // is rebuilt.
    LojaPlugins* loja = &pecas.loja;
    CatalogoPluginsLumora* plugins = &pecas.plugins;
    s.criarLoja = [acoes, loja, plugins]() -> QWidget* {
        // The page receives *acoes by reference; the shared pointer captured here, kept inside the
        // page's services, is what holds that object alive.
        auto* pagina = new LojaPluginsPage(*loja, *plugins, *acoes);
        // Inside the page's section there is nowhere to go back to.
        if (QWidget* voltar = pagina->findChild<QWidget*>(u"loja-plugins-voltar"_s)) voltar->hide();
        return pagina;
    };
    s.abrirAgentesEncontrados = &pagina::abrirAgentesEncontrados;
    return new PersonalizarPage(std::move(s), primeira);
}

// First creates the widgets that stay for the page's whole life, then connects the signals, and
// only then fills in the installed list, the header and the content. The filling steps use nearly
// all the members, so a new widget they need has to be created before them.
PersonalizarPage::PersonalizarPage(Servicos servicos, SecaoPersonalizar primeira, QWidget* pai)
    : QWidget(pai), _s(std::move(servicos)), _secao(primeira) {
    setObjectName(u"personalizar-page"_s);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, 0);
    fora->setSpacing(tema::espaco::p);
    auto* barra = new QHBoxLayout;
    barra->setSpacing(tema::espaco::p);
    barra->addWidget(componentes::rotulo(idioma::t(u"Personalizar"_s), "tituloDePagina"), 1);
    // Without the service the button is not created at all, so the click handler can call the
    // function without testing it.
    if (_s.abrirAgentesEncontrados) {
        QToolButton* radar = componentes::botaoDeIcone(u"radar"_s, idioma::t(u"Agentes encontrados"_s));
        radar->setObjectName(u"personalizar-agentes-encontrados"_s);
        connect(radar, &QToolButton::clicked, this, [this] { _s.abrirAgentesEncontrados(this); });
        barra->addWidget(radar);
    }
    fora->addLayout(barra);
    auto* corpo = new QHBoxLayout;
    corpo->setSpacing(tema::espaco::g);
    fora->addLayout(corpo, 1);

    // The wide layout's side menu: the four sections, then what is installed.
    _menuLateral = new QWidget;
    _menuLateral->setObjectName(u"personalizar-menu-lateral"_s);
    _menuLateral->setFixedWidth(248);
    auto* menuColuna = new QVBoxLayout(_menuLateral);
    menuColuna->setContentsMargins(0, 0, 0, tema::espaco::g);
    menuColuna->setSpacing(2);
    for (SecaoPersonalizar s : kSecoes) {
        auto* b = new QPushButton(personalizar_page::tituloDe(s));
        b->setObjectName(u"personalizar-menu-"_s + nomeDe(s));
        b->setProperty("papel", u"itemDeMenu"_s);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            u"QPushButton { text-align: left; padding: 8px 12px; border: none; border-radius: 8px; }"
            " QPushButton:checked { background: %1; color: %2; font-weight: 600; }"_s.arg(
                tema::css(tema::atual().cores().containerSecundario),
                tema::css(tema::atual().cores().naContainerSecundario)));
        // A click on a checkable button toggles it, even the one of the current section. irPara
        // always ends up in _montarCabecalho, which sets the checks again, so the current section
        // cannot be left unmarked.
        connect(b, &QPushButton::clicked, this, [this, s] { irPara(s); });
        menuColuna->addWidget(b);
        _botoesDoMenu << b;
    }
    menuColuna->addSpacing(tema::espaco::m);
    QLabel* instalados = componentes::rotulo(idioma::t(u"Instalados"_s), "secundario");
    instalados->setObjectName(u"personalizar-instalados"_s);
    menuColuna->addWidget(instalados);
    _itensDoMenu = new QVBoxLayout;
    _itensDoMenu->setSpacing(2);
    menuColuna->addLayout(_itensDoMenu);
    menuColuna->addStretch(1);
    corpo->addWidget(_menuLateral);
    auto* principal = new QVBoxLayout;
    principal->setSpacing(tema::espaco::p);
    corpo->addLayout(principal, 1);

    // The narrow layout: the sections as chips, then a strip of what is installed.
    auto* fichas = new QWidget;
    _fichasDasSecoes = fichas;
    auto* fluxo = new LayoutDeFluxo(tema::espaco::xs, tema::espaco::xs, Qt::AlignLeft, fichas);
    fluxo->setContentsMargins(0, 0, 0, 0);
    for (SecaoPersonalizar s : kSecoes) {
        auto* b = new QPushButton(personalizar_page::tituloDe(s));
        b->setObjectName(u"personalizar-secao-"_s + nomeDe(s));
        b->setProperty("papel", u"ficha"_s);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, s] { irPara(s); });
        fluxo->addWidget(b);
        _fichas << b;
    }
    principal->addWidget(fichas);
    _faixa = new QScrollArea;
    _faixa->setObjectName(u"personalizar-faixa"_s);
    _faixa->setFrameShape(QFrame::NoFrame);
    _faixa->setWidgetResizable(true);
    _faixa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _faixa->setFixedHeight(40);
    principal->addWidget(_faixa);

    // Title, subtitle, search and buttons are created without a layout. _montarCabecalho places
    // them in _cabeca, and places them again whenever the header changes shape.
    _titulo = componentes::rotulo(QString(), "tituloDeDialogo");
    _titulo->setObjectName(u"personalizar-titulo"_s);
    _titulo->setAccessibleName(u"heading"_s);
    _subtitulo = componentes::rotulo(QString(), "secundario");
    _subtitulo->setWordWrap(true);
    _busca = new QLineEdit;
    _busca->setObjectName(u"personalizar-busca"_s);
    _busca->setClearButtonEnabled(true);
    _busca->addAction(recursos::iconeDaInterface(u"buscar"_s, tema::atual().cores().naSuperficieVariante),
                      QLineEdit::LeadingPosition);
    _atualizar = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Atualizar"_s));
    _atualizar->setObjectName(u"personalizar-atualizar"_s);
    _adicionar = componentes::botao(idioma::t(u"Adicionar"_s), "preenchido");
    _adicionar->setObjectName(u"personalizar-adicionar"_s);
    _adicionar->setToolTip(idioma::t(u"Adicionar"_s));
    _adicionar->setIcon(recursos::iconeDaInterface(u"adicionar"_s, tema::atual().cores().naPrimaria));
    auto* menu = new QMenu(_adicionar);
    menu->setObjectName(u"personalizar-menu-adicionar"_s);
    // `valor` ties each entry to the branch of adicionar() that handles it, and also names the
    // action. A value added here without a branch there would give an entry that does nothing.
    const struct {
        const char16_t* valor;
        const char16_t* icone;
        QString rotulo;
    } entradas[] = {
        {u"link", u"link", idioma::t(u"Plugin por link"_s)},
        {u"arquivo", u"arquivo", idioma::t(u"Plugin de um arquivo"_s)},
        {u"mcp", u"hub", idioma::t(u"Servidor MCP"_s)},
        {u"conexao", u"conta", idioma::t(u"Conectar uma conta"_s)},
        {u"automacoes", u"raio", idioma::t(u"Automações do Lumora"_s)},
    };
    for (const auto& e : entradas) {
        QAction* a = menu->addAction(
            recursos::iconeDaInterface(QString::fromUtf16(e.icone), tema::atual().cores().naSuperficie),
            e.rotulo);
        const QString valor = QString::fromUtf16(e.valor);
        a->setObjectName(u"adicionar-"_s + valor);
        a->setData(valor);
        connect(a, &QAction::triggered, this, [this, valor] { adicionar(valor); });
    }
    _adicionar->setMenu(menu);
    _cabeca = new QWidget;
    _cabeca->setObjectName(u"personalizar-cabecalho"_s);
    principal->addWidget(_cabeca);

    _coluna = new QVBoxLayout;
    _coluna->setContentsMargins(0, 0, 0, 0);
    principal->addLayout(_coluna, 1);

    // The installed list filters by the search and follows the catalogue; the store keeps its
    // own load (rebuilt, it would fetch the catalogue again).
    connect(_busca, &QLineEdit::textChanged, this, [this] {
        // Without a store the installed list is shown whatever _meusPlugins says, so both are
        // tested. The other sections need nothing here: their page receives the search field
        // itself.
        if (_secao == SecaoPersonalizar::plugins && (_meusPlugins || !_s.criarLoja)) _montarConteudo();
    });
    connect(_atualizar, &QToolButton::clicked, this, &PersonalizarPage::atualizar);
    if (_s.plugins)
        connect(_s.plugins, &CatalogoPluginsLumora::mudou, this, [this] {
            _montarInstalados();
            // The installed list on the side is always refreshed, but the section is rebuilt only
            // when it is showing the installed plugins. With the store open, it would be thrown
            // away in the middle of use.
            if (_secao == SecaoPersonalizar::plugins && (_meusPlugins || !_s.criarLoja)) _montarConteudo();
        });
    // What is installed follows the plugins, the skills catalogue and the MCP servers.
    if (_s.ultimoCatalogo)
        connect(_s.ultimoCatalogo, &UltimoCatalogoDeHabilidades::mudou, this,
                [this] { _montarInstalados(); });
    if (_s.habilidades) {
        const HabilidadesPage::Servicos h = _s.habilidades();
        // Kept as a function and not as a list, so each rebuild of the installed list asks for the
        // servers as they are at that moment.
        _servidoresMcp = h.servidoresMcp;
        if (h.aoMudarMcp) h.aoMudarMcp(this, [this] { _montarInstalados(); });
        // The skills that are on and the connections that are connected come from the
        // catalogue: a first section other than the skills loads none, so the page asks.
        if (_s.ultimoCatalogo && _s.ultimoCatalogo->valor().isEmpty() &&
            primeira != SecaoPersonalizar::habilidades)
            _buscarHabilidadesParaInstalados(h.carregarCatalogo);
    }
    _montarInstalados();
    _disporLargura();
    _montarCabecalho();
    _montarConteudo();
    // The search is where a person starts (and no chip shows as focused by default).
    _busca->setFocus();
    // Ctrl+F (Cmd+F) brings the search back from anywhere on the page.
    auto* procurar = new QShortcut(QKeySequence::Find, this);
    // Limits the shortcut to when the focus is on this page or on something inside it, so another
    // screen can have its own Ctrl+F.
    procurar->setContext(Qt::WidgetWithChildrenShortcut);
    connect(procurar, &QShortcut::activated, this, [this] {
        _busca->setFocus(Qt::ShortcutFocusReason);
        // Selects the old search so that typing replaces it.
        _busca->selectAll();
    });
}

namespace {

// The header is wide only in the side-menu layout, with room beside the menu.
bool cabecalhoLargoNa(int larguraDaPagina) {
    // Below this width the side menu is hidden and the header is stacked, however much room there
    // is. Above it, the room left is the page minus the menu's fixed 248 and three gaps: the two
    // side margins and the space between menu and content. At text scale 1 the page therefore
    // needs 660 + 248 = 908 pixels plus those three gaps for a one-row header. The 248 must match
    // the width given to _menuLateral.
    if (larguraDaPagina < personalizar_page::kLarguraDoMenuLateral) return false;
    return personalizar_page::cabecalhoLargo(larguraDaPagina - 3 * tema::espaco::g - 248,
                                             tema::atual().escalaTexto());
}

} // namespace

// Menu and chips are switched on each resize, which is cheap. The header is laid out again only
// when the result differs from _largo, the shape it has now, so dragging the window's edge does
// not rebuild it at each step.
void PersonalizarPage::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _disporLargura();
    if (cabecalhoLargoNa(width()) != _largo) _montarCabecalho();
}

// The side menu and the chips are never shown together. The strip also needs something installed:
// in the narrow layout an empty one would take up its 40 pixels for nothing.
void PersonalizarPage::_disporLargura() {
    _comMenu = width() >= personalizar_page::kLarguraDoMenuLateral;
    _menuLateral->setVisible(_comMenu);
    _fichasDasSecoes->setVisible(!_comMenu);
    _faixa->setVisible(!_comMenu && !_instalados.isEmpty());
}

// Reads the sources again and rebuilds both presentations, the side menu's rows and the narrow
// layout's strip, whichever is visible, so a later resize only has to switch between them. A
// source that is not there counts as an empty list.
void PersonalizarPage::_montarInstalados() {
    _instalados =
        personalizar_page::itensInstalados(_s.plugins ? _s.plugins->itens() : QList<ManifestoPluginLumora>{},
                                           _s.ultimoCatalogo ? _s.ultimoCatalogo->valor() : QList<Json>{},
                                           _servidoresMcp ? _servidoresMcp() : QList<ServidorMcp>{});
    componentes::esvaziar(_itensDoMenu);
    auto* faixa = new QWidget;
    auto* linha = new QHBoxLayout(faixa);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(tema::espaco::xs);
    const tema::Tema& t = tema::atual();
    const auto icone = [](SecaoPersonalizar s) {
        switch (s) {
        case SecaoPersonalizar::plugins:
            return u"blocos"_s;
        case SecaoPersonalizar::habilidades:
            return u"brilhos"_s;
        case SecaoPersonalizar::conexoes:
            return u"link"_s;
        case SecaoPersonalizar::mcp:
            return u"hub"_s;
        }
        return u"blocos"_s;
    };
    for (const personalizar_page::ItemInstalado& item : _instalados) {
        // The item is captured by value, since _instalados is replaced on the next rebuild. A
        // plugin asks for the installed tab, because the section could otherwise open on the
        // store; for the other sections nullopt leaves the chosen tab as it was.
        const auto escolher = [this, item] {
            irPara(item.secao,
                   item.secao == SecaoPersonalizar::plugins ? std::optional<bool>(true) : std::nullopt);
        };
        // Names come from manifests, the catalogue and the servers: plain text.
        auto* b = new QPushButton(componentes::textoDeBotao(item.nome));
        b->setObjectName(u"personalizar-instalado-"_s + item.chave);
        b->setIcon(recursos::iconeDaInterface(icone(item.secao), t.cores().naSuperficieVariante));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            u"QPushButton { text-align: left; padding: 6px 12px; border: none; border-radius: 8px; }"_s);
        connect(b, &QPushButton::clicked, this, escolher);
        _itensDoMenu->addWidget(b);
        auto* ficha = new QPushButton(componentes::textoDeBotao(item.nome));
        ficha->setObjectName(u"personalizar-faixa-"_s + item.chave);
        ficha->setProperty("papel", u"ficha"_s);
        ficha->setIcon(recursos::iconeDaInterface(icone(item.secao), t.cores().naSuperficieVariante));
        ficha->setCursor(Qt::PointingHandCursor);
        connect(ficha, &QPushButton::clicked, this, escolher);
        linha->addWidget(ficha);
    }
    if (_instalados.isEmpty()) {
        QLabel* nada = componentes::rotulo(idioma::t(u"Nada instalado ainda."_s), "secundario");
        nada->setObjectName(u"personalizar-nada-instalado"_s);
        nada->setContentsMargins(12, 4, 0, 0);
        _itensDoMenu->addWidget(nada);
    }
    linha->addStretch(1);
    // Given to the scroll area after its layout is filled, as QScrollArea expects. setWidget also
    // deletes the previous strip, so the old chips need no clearing here.
    _faixa->setWidget(faixa);
    // What is installed may have gone from none to some or back, and the strip's visibility
    // depends on that.
    if (_menuLateral) _disporLargura();
}

// Brings title, subtitle, search hint and checked buttons in line with _secao, then lays the
// header out for the current width and records its shape in _largo.
void PersonalizarPage::_montarCabecalho() {
    _largo = cabecalhoLargoNa(width());
    _titulo->setText(personalizar_page::tituloDe(_secao));
    _subtitulo->setText(personalizar_page::subtituloDe(_secao));
    _busca->setPlaceholderText(personalizar_page::dicaDaBuscaDe(_secao));
    // The chips are auto-exclusive, so the checked one ignores setChecked(false) until another is
    // checked. Going from plugins to mcp, the first chip stays checked at i = 0 and is released at
    // i = 3, when the fourth one is checked; the result is right in either direction.
    for (int i = 0; i < _fichas.size(); ++i)
        _fichas[i]->setChecked(kSecoes[i] == _secao);
    for (int i = 0; i < _botoesDoMenu.size(); ++i)
        _botoesDoMenu[i]->setChecked(kSecoes[i] == _secao);
    // The same pieces laid out again: wide, one row with the title; compact, the title above.
    delete _cabeca->layout();
    // A widget accepts a new layout only once the old one is gone, which is why it is deleted
    // first. Deleting a layout takes its nested rows along but not the widgets, which stay
    // children of _cabeca and are placed again below. On the first call there is no layout and the
    // delete does nothing.
    auto* coluna = new QVBoxLayout(_cabeca);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::xs);
    auto* linha = new QHBoxLayout;
    linha->setSpacing(tema::espaco::p);
    if (_largo) {
        _busca->setMaximumWidth(260);
        linha->addWidget(_titulo, 1);
        linha->addWidget(_busca, 1);
        linha->addWidget(_atualizar);
        linha->addWidget(_adicionar);
        _adicionar->setText(idioma::t(u"Adicionar"_s));
        coluna->addLayout(linha);
        coluna->addWidget(_subtitulo);
    } else {
        // Lifts the limit of 260 set by the wide header; otherwise the search would stay narrow
        // after the window shrinks.
        _busca->setMaximumWidth(QWIDGETSIZE_MAX);
        coluna->addWidget(_titulo);
        coluna->addWidget(_subtitulo);
        linha->addWidget(_busca, 1);
        linha->addWidget(_atualizar);
        linha->addWidget(_adicionar);
        // Only the icon remains in the narrow header; the tooltip set in the constructor still
        // gives the button its name. The wide branch puts the text back.
        _adicionar->setText(QString());
        coluna->addLayout(linha);
    }
}

// Changes the section and, when `meusPlugins` has a value, the tab within plugins. The search is
// cleared only when the section really changes, since its text was meant for the one being left.
// Choosing the current section again without a tab redraws just the header and keeps the content
// with its state, while giving a tab always rebuilds the content, even if that tab is already
// open.
void PersonalizarPage::irPara(SecaoPersonalizar secao, std::optional<bool> meusPlugins) {
    const bool outra = secao != _secao;
    if (outra) _busca->clear();
    _secao = secao;
    if (meusPlugins) _meusPlugins = *meusPlugins;
    _montarCabecalho();
    if (outra || meusPlugins) _montarConteudo();
}

// The kept catalogue is emptied before the content is rebuilt, so the new content does not start
// out with the old records. The counter goes into the content's name or key: after one refresh
// "plugins-0" becomes "plugins-1".
void PersonalizarPage::atualizar() {
    if (_s.ultimoCatalogo) _s.ultimoCatalogo->definir({});
    ++_contador;
    _montarConteudo();
}

// Fills the shared catalogue in the background for the sake of the installed list. The coroutine
// holds the loading function and a guarded pointer to the catalogue but not the page, so the page
// may close while the load runs. The list is not touched here: it is rebuilt when the catalogue
// reports its change.
void PersonalizarPage::_buscarHabilidadesParaInstalados(std::function<QCoro::Task<Json>()> carregar) {
    if (!carregar) return;
    assincrono::soltar(
        [](std::function<QCoro::Task<Json>()> carregar,
           QPointer<UltimoCatalogoDeHabilidades> cache) -> QCoro::Task<> {
            // Signed out, refused, unreadable: the installed list goes on without the catalogue.
            try {
                const Json resposta = co_await carregar();
                // A skills page that loaded meanwhile holds the newer catalogue.
                if (!cache || !cache->valor().isEmpty()) co_return;
                cache->definir(habilidades_page::normalizarCatalogoHabilidades(
                    habilidades_page::registrosDaResposta(resposta)));
            } catch (...) {
            }
        }(std::move(carregar), QPointer<UltimoCatalogoDeHabilidades>(_s.ultimoCatalogo)),
        u"[personalizar] "_s);
}

// Handles one entry of the "Adicionar" menu, by the value stored in the action. The two installs
// run as coroutines, the two sections are just opened, and an unknown value or an absent service
// does nothing.
void PersonalizarPage::adicionar(const QString& valor) {
    QPointer<PersonalizarPage> eu(this);
    if (valor == u"link" || valor == u"arquivo") {
        // Copied out of _s and moved into the coroutine, so the function survives even if the page
        // closes during the installation. `eu` is tested again after the wait for the same reason.
        auto fluxo = valor == u"link" ? _s.instalarPorLink : _s.instalarDeArquivo;
        if (!fluxo) return;
        assincrono::soltar(
            [](QPointer<PersonalizarPage> eu, std::function<QCoro::Task<>(QWidget*)> fluxo) -> QCoro::Task<> {
                co_await fluxo(eu);
                // Installed, cancelled or refused: the installed plugins are shown.
                if (eu) eu->irPara(SecaoPersonalizar::plugins, true);
            }(eu, std::move(fluxo)),
            u"[personalizar] "_s);
    } else if (valor == u"mcp") {
        irPara(SecaoPersonalizar::mcp);
    } else if (valor == u"conexao") {
        irPara(SecaoPersonalizar::conexoes);
    } else if (valor == u"automacoes") {
        if (_s.abrirAutomacoes) _s.abrirAutomacoes(this);
    }
}

// Builds the installed plugins' list anew, filtered by the current search, and returns it without
// a parent; the layout in _montarConteudo takes it over.
QWidget* PersonalizarPage::_secaoDePlugins() {
    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* dentro = new QWidget;
    auto* coluna = new QVBoxLayout(dentro);
    coluna->setContentsMargins(0, tema::espaco::p, 0, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);
    // Spaces at the ends and letter case do not count. Searching " Git " looks for "git" in the
    // name, description and id joined by spaces, so a plugin whose id alone contains it is found
    // too; an empty search shows them all.
    const QString busca = _busca->text().trimmed().toLower();
    int mostrados = 0;
    const QList<ManifestoPluginLumora> itens =
        _s.plugins ? _s.plugins->itens() : QList<ManifestoPluginLumora>{};
    for (const ManifestoPluginLumora& m : itens) {
        if (!busca.isEmpty() && !(m.nome + u' ' + m.descricao + u' ' + m.id).toLower().contains(busca))
            continue;
        ++mostrados;
        auto* cartao = new QFrame;
        cartao->setObjectName(u"personalizar-plugin-"_s + m.id);
        cartao->setProperty("papel", u"cartao"_s);
        auto* linha = new QHBoxLayout(cartao);
        linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::p);
        linha->addWidget(componentes::iconeFixo(u"blocos"_s, tema::atual().cores().primaria, 22));
        auto* textos = new QVBoxLayout;
        textos->setSpacing(0);
        // Names and descriptions come from the manifest: plain text.
        auto* nome = componentes::rotuloDeTexto(m.nome + u' ' + m.versao);
        nome->setFont(tema::atual().fonte(tema::Papel::tituloDeLista));
        textos->addWidget(nome);
        // The detail line joins the state and the keys of the components, as in "Ligado · a, b"
        // for an enabled plugin with two of them.
        QStringList chaves;
        for (const ReferenciaComponentePlugin& c : m.componentes)
            chaves << c.chave();
        auto* detalhe =
            componentes::rotuloDeTexto((m.habilitado ? idioma::t(u"Ligado"_s) : idioma::t(u"Desligado"_s)) +
                                       u" · "_s + chaves.join(u", "_s));
        detalhe->setProperty("papel", u"secundario"_s);
        detalhe->setWordWrap(true);
        textos->addWidget(detalhe);
        linha->addLayout(textos, 1);
        auto* ver = componentes::botao(idioma::t(u"Detalhes"_s));
        ver->setObjectName(u"detalhes"_s);
        linha->addWidget(ver);
        // The click comes long after this loop, when `itens` is gone, so the handler keeps its own
        // copy of the manifest. A change in the catalogue rebuilds the list and with it the
        // copies.
        const ManifestoPluginLumora copia = m;
        connect(ver, &QPushButton::clicked, this,
                [this, copia] { FichaDoPlugin::mostrar(this, copia, false); });
        coluna->addWidget(cartao);
    }
    if (mostrados == 0) {
        auto* vazio = componentes::rotulo(idioma::t(u"Nenhum plugin instalado."_s), "secundario");
        vazio->setObjectName(u"personalizar-sem-plugins"_s);
        coluna->addWidget(vazio);
    }
    coluna->addStretch();
    rolagem->setWidget(dentro);
    return rolagem;
}

// Replaces the content with a new widget for the current section. Nothing is carried over from the
// old one, so whatever must survive a rebuild has to live in the page, as _secao, _meusPlugins and
// the search text do.
void PersonalizarPage::_montarConteudo() {
    if (_conteudo) {
        // Hidden now and deleted later, because this may run from a click on a button inside the
        // old content, such as the "Loja" tab, whose handler has not returned yet. Being hidden,
        // it takes no room in _coluna next to its replacement.
        _conteudo->hide();
        _conteudo->deleteLater();
    }
    if (_secao == SecaoPersonalizar::plugins) {
        // The store or the installed plugins, chosen above the list.
        auto* secao = new QWidget;
        auto* coluna = new QVBoxLayout(secao);
        coluna->setContentsMargins(0, tema::espaco::p, 0, 0);
        coluna->setSpacing(tema::espaco::p);
        const bool comLoja = bool(_s.criarLoja);
        if (comLoja) {
            auto* abas = new QHBoxLayout;
            abas->setSpacing(tema::espaco::xs);
            // False comes first, which puts "Loja" to the left of "Meus plugins". The two buttons
            // are not exclusive by themselves: a click goes through irPara with a tab, which
            // rebuilds the section and creates both again with the right one checked.
            for (const bool meus : {false, true}) {
                auto* b = new QPushButton(meus ? idioma::t(u"Meus plugins"_s) : idioma::t(u"Loja"_s));
                b->setObjectName(meus ? u"personalizar-plugins-meus"_s : u"personalizar-plugins-loja"_s);
                b->setProperty("papel", u"ficha"_s);
                b->setCheckable(true);
                b->setChecked(_meusPlugins == meus);
                b->setCursor(Qt::PointingHandCursor);
                connect(b, &QPushButton::clicked, this,
                        [this, meus] { irPara(SecaoPersonalizar::plugins, meus); });
                abas->addWidget(b);
            }
            abas->addStretch(1);
            coluna->addLayout(abas);
        }
        // With no store there are no tabs and the installed plugins are shown, even while
        // _meusPlugins is false.
        coluna->addWidget(comLoja && !_meusPlugins ? _s.criarLoja() : _secaoDePlugins(), 1);
        _conteudo = secao;
        _conteudo->setObjectName(u"plugins-"_s + QString::number(_contador));
    } else {
        HabilidadesPage::Opcoes o;
        o.abaInicial = 0;
        o.categoriaFixa = categoriaDe(_secao);
        // The page is given this search field, so the header's search serves the catalogue
        // sections as well. That is also why the field is kept and only moved around when the
        // header changes.
        o.busca = _busca;
        HabilidadesPage::Servicos s = _s.habilidades ? _s.habilidades() : HabilidadesPage::Servicos{};
        // Has the section use the same catalogue the installed list listens to; with another one,
        // what the section loads would not reach that list.
        if (_s.ultimoCatalogo) s.ultimoCatalogo = _s.ultimoCatalogo;
        _conteudo = new HabilidadesPage(std::move(s), o);
        _conteudo->setProperty("chave", QString(u"habilidades-"_s + QString::number(_contador)));
    }
    _coluna->addWidget(_conteudo, 1);
    _conteudo->show();
}
