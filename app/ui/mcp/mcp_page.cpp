/*
 * Shows the configured MCP servers and the catalogue on one page, and holds the form that adds or
 * edits a server. The page does its work through the callbacks in `_s`. An action starts a
 * coroutine holding a QPointer to the page and, if the page still exists when it ends, redraws
 * from the registry instead of patching widgets. `_ultimaLoja` keeps the last catalogue answer,
 * read by both the cards and the server rows, so it must be set before the cards are built. The
 * rules in `mcp_page` are plain functions; the form and the page both apply the refusal rule
 * before anything is saved.
 */
#include "ui/mcp/mcp_page.h"

#include "core/base/assincrono.h"
#include "core/mcp/cerca_mcp.h"
#include "core/mcp/estado_mcp.h"
#include "core/mcp/mcp_eventos.h"
#include "core/portas/conta_de_sync.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"
#include "equipe/equipe_estado.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/esvaziar.h"
#include "ui/base/navegador.h"
#include "ui/base/secao_de_estado.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/mcp/dialogo_instalacao_mcp.h"
#include "ui/mcp/ficha_do_servidor_mcp.h"
#include "ui/mcp/linhas_mcp.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QFrame* cartao(const QString& objeto, const QString& titulo, const QStringList& linhas) {
    auto* c = new QFrame;
    c->setObjectName(objeto);
    c->setProperty("papel", u"cartao"_s);
    auto* linha = new QHBoxLayout(c);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    linha->setSpacing(tema::espaco::m);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    QLabel* nome = componentes::rotuloDeTexto(titulo);
    nome->setFont(tema::atual().fonte(tema::Papel::tituloDeLista));
    nome->setWordWrap(true);
    textos->addWidget(nome);
    for (const QString& l : linhas) {
        if (l.isEmpty()) continue;
        QLabel* r = componentes::rotuloDeTexto(l);
        r->setProperty("papel", u"secundario"_s);
        r->setStyleSheet(componentes::estiloDeTextoSimples(tema::tamanhoDe(tema::Papel::subtituloDeLista),
                                                           tema::atual().cores().naSuperficieVariante));
        r->setWordWrap(true);
        textos->addWidget(r);
    }
    linha->addLayout(textos, 1);
    return c;
}

// Unreviewed is a state of its own: such an item can still be added, but a local one must first
// pass the command confirmation in adicionarDaLoja.
bool naoRevisado(const ItemDaLojaMcp& item) {
    return item.estado() == QStringView(mcp_loja::kNaoRevisado);
}

// Why an offered item cannot be added here; empty when it can.
QString impedimento(const ItemDaLojaMcp& item) {
    // The first reason that applies wins, and the state comes before the rest. A "disponivel"
    // local item built for another platform gets past this line and is stopped by the platform
    // check below; an item in an unknown state stops here whatever its platform.
    if (item.estado() != u"disponivel" && !naoRevisado(item)) return idioma::t(u"Em implementação"_s);
    // An item served through the account has nothing to add by hand, so it is turned away before
    // its platform or address is looked at.
    if (item.usaConta()) return idioma::t(u"Conecta pela sua conta Lumora."_s);
    if (item.local() && !item.compativelCom(mcp_loja::plataformaDesteAparelho()))
        return idioma::t(u"Incompatível neste aparelho"_s);
    // A remote item is reachable only by its address; one made of spaces counts as missing.
    if (!item.local() && item.url.trimmed().isEmpty()) return idioma::t(u"Em implementação"_s);
    return {};
}

} // namespace

// Builds the fixed frame once. Later redraws empty and refill just the `_servidores` and `_loja`
// layouts, and show, hide or relabel the other widgets. The catalogue is not requested here:
// doSistema calls carregarLoja after construction.
McpPage::McpPage(Servicos servicos, QWidget* pai) : QWidget(pai), _s(std::move(servicos)) {
    setObjectName(u"mcp-page"_s);
    const tema::Cores& cores = tema::atual().cores();
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    // Passed by reference to paginaRolavel, which points it at the layout inside the scroll area;
    // everything below is added to that layout.
    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fora->addWidget(rolagem);
    QLabel* titulo = componentes::rotulo(u"MCP"_s, "tituloDePagina");
    titulo->setObjectName(u"mcp-titulo"_s);
    coluna->addWidget(titulo);
    coluna->addSpacing(tema::espaco::p);

    // "Meus servidores", how many are listed, the account sync's state and the two actions.
    auto* cabeca = new QHBoxLayout;
    cabeca->setSpacing(tema::espaco::xs);
    cabeca->addWidget(componentes::rotulo(idioma::t(u"Meus servidores"_s), "tituloDeLista"));
    // Starts blank; _atualizarCabeca writes the number once the list has been filtered.
    _contagem = componentes::rotulo(QString(), "secundario");
    _contagem->setObjectName(u"mcp-contagem"_s);
    cabeca->addWidget(_contagem);
    cabeca->addStretch(1);
    _nuvem = new QLabel;
    _nuvem->setObjectName(u"mcp-nuvem"_s);
    // The fixed size keeps the header from shifting when _atualizarCabeca swaps the icon.
    _nuvem->setFixedSize(tema::icone::acao, tema::icone::acao);
    cabeca->addWidget(_nuvem);
    QToolButton* sincronizar = componentes::botaoDeIcone(u"nuvemSync"_s, idioma::t(u"Sincronizar agora"_s));
    sincronizar->setObjectName(u"sincronizar-agora"_s);
    connect(sincronizar, &QToolButton::clicked, this, &McpPage::sincronizarAgora);
    _sincronizar = sincronizar;
    cabeca->addWidget(sincronizar);
    // Without a form to open there is no button. _abrirFormulario makes the same test, because
    // editing and configuring reach it by other ways.
    if (_s.pedirServidorProprio) {
        QToolButton* proprio =
            componentes::botaoDeIcone(u"adicionar"_s, idioma::t(u"Adicionar servidor MCP"_s));
        proprio->setObjectName(u"adicionar-proprio"_s);
        connect(proprio, &QToolButton::clicked, this, &McpPage::adicionarServidorProprio);
        cabeca->addWidget(proprio);
    }
    coluna->addLayout(cabeca);
    _estado = new LinhaDeEstado(u"estado"_s);
    coluna->addWidget(_estado);
    _servidores = new QVBoxLayout;
    _servidores->setSpacing(tema::espaco::p);
    coluna->addLayout(_servidores);
    // When this callback is missing the row is never made, which is why _montarServidores tests
    // the pointer before using it.
    if (_s.abrirRelatorios) {
        _entradaRelatorios = new EntradaRelatoriosProgramados([this] { _s.abrirRelatorios(this); });
        coluna->addSpacing(tema::espaco::p);
        coluna->addWidget(_entradaRelatorios);
    }
    coluna->addSpacing(tema::espaco::g);

    // The catalogue: a bar while it loads, its failure with a retry, or its heading.
    auto* progresso = new QProgressBar;
    progresso->setObjectName(u"loja-carregando"_s);
    // A range of 0 to 0 turns the bar into Qt's busy indicator; the fetch reports no progress that
    // could fill a real one.
    progresso->setRange(0, 0);
    progresso->setTextVisible(false);
    progresso->setFixedHeight(4);
    progresso->hide();
    _progresso = progresso;
    coluna->addWidget(progresso);
    _erroDaLoja = new QWidget;
    _erroDaLoja->setObjectName(u"loja-erro"_s);
    auto* linhaDoErro = new QHBoxLayout(_erroDaLoja);
    linhaDoErro->setContentsMargins(0, 0, 0, 0);
    linhaDoErro->addWidget(componentes::iconeFixo(u"nuvemRiscada"_s, cores.erro, 18));
    _textoDoErroDaLoja = componentes::textoSimples(QString(), tema::Papel::corpo, cores.erro);
    _textoDoErroDaLoja->setWordWrap(true);
    linhaDoErro->addWidget(_textoDoErroDaLoja, 1);
    QPushButton* denovo = componentes::botao(idioma::t(u"Tentar novamente"_s));
    denovo->setObjectName(u"tentar-novamente"_s);
    // The retry is the ordinary load, which ignores the click if another load is still running.
    connect(denovo, &QPushButton::clicked, this, &McpPage::carregarLoja);
    linhaDoErro->addWidget(denovo);
    _erroDaLoja->hide();
    coluna->addWidget(_erroDaLoja);
    _tituloDaLoja = componentes::rotulo(idioma::t(u"Catálogo MCP"_s), "tituloDeLista");
    _tituloDaLoja->setObjectName(u"loja-titulo"_s);
    // Stays hidden until _mostrarEstadoDaLoja finds cards to put under it.
    _tituloDaLoja->hide();
    coluna->addWidget(_tituloDaLoja);
    _loja = new QVBoxLayout;
    _loja->setSpacing(tema::espaco::p);
    coluna->addLayout(_loja);
    coluna->addStretch(1);
    // Has to come last: it writes to the counter, the cloud icon, the sync button and the reports
    // row created above.
    _montarServidores();
}

// Returns true only for a click on the remove button. Escape or closing the window counts as a
// refusal, since the answer is judged by the button clicked and not by the result of exec().
bool McpPage::confirmarRemocaoDoServidor(QWidget* pai, const ServidorMcp& servidor) {
    // The name is the person's or a catalogue's: plain text.
    QMessageBox caixa(QMessageBox::NoIcon, idioma::t(u"Remover servidor?"_s), servidor.nome,
                      QMessageBox::NoButton, pai);
    caixa.setObjectName(u"confirmar-remocao"_s);
    // QMessageBox otherwise guesses the format and would render a name that looks like HTML as
    // markup.
    caixa.setTextFormat(Qt::PlainText);
    QPushButton* nao = caixa.addButton(idioma::t(u"Cancelar"_s), QMessageBox::RejectRole);
    nao->setObjectName(u"cancelar"_s);
    QPushButton* sim = caixa.addButton(idioma::t(u"Remover"_s), QMessageBox::DestructiveRole);
    sim->setObjectName(u"remover"_s);
    // Enter lands on the cancel button, so a stray key press removes nothing.
    caixa.setDefaultButton(nao);
    caixa.exec();
    return caixa.clickedButton() == sim;
}

// Asks before a command runs on this computer and returns true only for the accepting button. The
// {nome} placeholder is replaced before the command is appended, so a command that itself contains
// "{nome}" is shown untouched. An item without a name is introduced by its slug.
bool McpPage::confirmarComandoNaoRevisado(QWidget* pai, const ItemDaLojaMcp& item, const QString& comando) {
    // The command comes from the catalogue: shown as plain text, exactly as it would run.
    QMessageBox caixa(
        QMessageBox::Warning, idioma::t(u"Servidor não revisado"_s),
        idioma::t(u"Ao adicionar {nome}, este comando roda neste computador agora e a cada início "
                  u"do Lumora. Ninguém o revisou:"_s)
                .replace(u"{nome}"_s, item.nome.isEmpty() ? item.slug : item.nome) +
            u"\n\n"_s + comando,
        QMessageBox::NoButton, pai);
    caixa.setObjectName(u"confirmar-comando"_s);
    caixa.setTextFormat(Qt::PlainText);
    QPushButton* sim = caixa.addButton(idioma::t(u"Adicionar e rodar"_s), QMessageBox::AcceptRole);
    sim->setObjectName(u"adicionar-e-rodar"_s);
    QPushButton* nao = caixa.addButton(idioma::t(u"Cancelar"_s), QMessageBox::RejectRole);
    nao->setObjectName(u"cancelar"_s);
    // Cancelling is the default here too, so Enter alone never starts the command.
    caixa.setDefaultButton(nao);
    caixa.exec();
    return caixa.clickedButton() == sim;
}

// Binds the page's callbacks to the real registry. The lambdas keep a raw pointer to `registro`,
// and the address of `equipes` is handed on, so both must outlive the returned services and any
// page or coroutine holding a copy of them.
McpPage::Servicos McpPage::servicosDoSistema(Mcp& registro, const EquipeEstado& equipes) {
    Mcp* const mcp = &registro;
    Servicos s;
    s.servidores = [mcp] { return mcp->externos(); };
    // Worked out at each call, so signing in or out is noticed at the next load. No account, no
    // provider or a provider with an empty base URL all fall back to the house address.
    s.baseDaLoja = [] {
        const app_state::ContaDeSync* conta = app_state::contaDeSync();
        const auto perfil = conta ? conta->provedorDaSincronia() : std::nullopt;
        return perfil && !perfil->baseUrl.isEmpty() ? perfil->baseUrl : presets::baseUrlDaCasa();
    };
    s.buscarLoja = [](QString base) { return mcp_loja::buscarLojaMcpDetalhado(std::move(base)); };
    s.adicionar = [mcp](ServidorMcp servidor) { return mcp->adicionar(std::move(servidor), true); };
    s.instalar = &DialogoInstalacaoMcp::pedir;
    s.confirmarComando = &McpPage::confirmarComandoNaoRevisado;
    s.ferramentasDe = [mcp](const ServidorMcp& x) { return mcp->nomesDasFerramentasDe(x); };
    s.estadoDe = [mcp](const ServidorMcp& x) { return mcp->estadoDe(x); };
    s.erroDe = [mcp](const ServidorMcp& x) { return mcp->erroDe(x); };
    s.ferramentasListadas = [mcp](const ServidorMcp& x) { return mcp->ferramentasDe(x); };
    s.todosOsServidores = [mcp] { return mcp->servidores(); };
    s.reconectar = [mcp](ServidorMcp x) { return mcp->conectar(std::move(x)); };
    s.categoriaDe = [mcp](const QString& slug) { return mcp->categoriaDe(slug); };
    s.definirCategoria = [mcp](QString slug, QString categoria) {
        return mcp->definirCategoria(std::move(slug), std::move(categoria));
    };
    s.eventos = ServicosDeEventosMcp::doSistema(mcp, &equipes);
    s.abrirEventos = &mcp_eventos_painel::abrirEventosDoMcp;
    // The event services are copied into the capture when this lambda is created, so `s.eventos`
    // must already be set on the line above; dereferencing it earlier would read an empty value.
    s.abrirRelatorios = [eventos = *s.eventos](QWidget* tela) {
        tela_no_layout::abrirTela(
            tela, u"relatorios-programados"_s, [eventos] { return new RelatoriosProgramadosPage(eventos); },
            std::nullopt, Navegador::atual());
    };
    s.alternar = [mcp](ServidorMcp x, bool ligado) { return mcp->alternar(std::move(x), ligado); };
    s.renomear = [mcp](ServidorMcp x, QString nome) {
        return mcp->renomear(std::move(x), std::move(nome));
    };
    s.remover = [mcp](ServidorMcp x) { return mcp->remover(std::move(x)); };
    s.pedirServidorProprio = &FormularioServidorProprio::pedir;
    s.confirmarRemocao = &McpPage::confirmarRemocaoDoServidor;
    s.temContaDeSincronia = [] {
        const app_state::ContaDeSync* conta = app_state::contaDeSync();
        return conta && conta->provedorDaSincronia().has_value();
    };
    s.sincronizandoMcps = [] {
        const app_state::ContaDeSync* conta = app_state::contaDeSync();
        return conta && conta->sincronizandoMcps();
    };
    s.erroDaSincroniaMcp = [] {
        const app_state::ContaDeSync* conta = app_state::contaDeSync();
        return conta ? conta->erroDosMcps() : QString();
    };
    // A coroutine without captures, so it depends on no lambda object staying alive while it is
    // suspended. The account is looked up when it runs; with none, it finishes having done
    // nothing.
    s.sincronizarMcps = []() -> QCoro::Task<> {
        if (app_state::ContaDeSync* conta = app_state::contaDeSync()) co_await conta->sincronizarMcps();
    };
    s.pedirNome = [](QWidget* pai, QString atual) {
        dialogos_da_gaveta::PedidoDeTexto pedido;
        pedido.titulo = idioma::t(u"Renomear"_s);
        pedido.rotulo = idioma::t(u"Nome"_s);
        pedido.inicial = std::move(atual);
        pedido.rotuloOk = idioma::t(u"Salvar"_s);
        pedido.limite = 100;
        return dialogos_da_gaveta::pedirTexto(pai, std::move(pedido));
    };
    return s;
}

McpPage* McpPage::doSistema() {
    return doSistema(servicosDoSistema());
}

// Returns a page without a parent, so the caller must place it in a widget tree or delete it.
// Registry notices go to atualizarServidores and not to a full rebuild, which keeps a notice that
// changes nothing cheap.
McpPage* McpPage::doSistema(Servicos servicos) {
    auto* pagina = new McpPage(std::move(servicos));
    avisos_do_mcp::doSistema()(pagina, [pagina] { pagina->atualizarServidores(); });
    pagina->carregarLoja();
    return pagina;
}

namespace {

// Needs both the event services and the tool names: a server qualifies by the tools it offers, so
// one whose tools are not known cannot be matched.
bool comEventos(const McpPage::Servicos& s, const ServidorMcp& servidor) {
    return s.eventos && s.ferramentasDe && mcp_eventos::mcpCompativelComEventos(s.ferramentasDe(servidor));
}

// What the server list shows, to rebuild it only when that changed.
QString assinaturaDe(const McpPage::Servicos& s, const QList<ServidorMcp>& lista) {
    // One line per server, in list order, so reordering counts as a change. A switched-on server
    // "a" named "A", with no address, no events, 3 tools, state 2 and no error gives
    // "a|A||1-3|2|". Missing callbacks add 0, -1 or an empty text. A value that a row newly shows
    // has to be added here for atualizarServidores to notice it changing.
    QStringList partes;
    for (const ServidorMcp& x : lista)
        partes << x.slug() + u'|' + x.nome + u'|' + x.url + u'|' + (x.ligado ? u'1' : u'0') +
                      (comEventos(s, x) ? u'e' : u'-') +
                      QString::number(s.ferramentasDe ? s.ferramentasDe(x).size() : 0) + u'|' +
                      QString::number(s.estadoDe ? int(s.estadoDe(x)) : -1) + u'|' +
                      (s.erroDe ? s.erroDe(x) : QString());
    return partes.join(u'\n');
}

} // namespace

// The cheap path for change notices. The signature covers the unfiltered list, just as
// _montarServidores stores it, so the current search or filter never makes the two differ.
void McpPage::atualizarServidores() {
    const QList<ServidorMcp> lista = _s.servidores ? _s.servidores() : QList<ServidorMcp>{};
    if (assinaturaDe(_s, lista) != _assinaturaDosServidores)
        _montarTudo();
    else
        // The account sync's state is read again at every redraw, even when no server changed.
        _atualizarCabeca(-1);
}

// Search and filter apply to the catalogue as well as to the servers, so a change redraws both.
// Repeating the same values returns early and keeps the existing widgets.
void McpPage::definirBuscaEFiltro(const QString& busca, const QString& filtro) {
    if (busca == _busca && filtro == _filtro) return;
    _busca = busca;
    _filtro = filtro;
    _montarTudo();
}

// A negative count means "leave the number alone"; callers that did not filter the list again pass
// -1. Of the four cloud states the first that applies wins: no account, then an error, then
// syncing, then synced. An error reported while a sync is running therefore still shows as an
// error.
void McpPage::_atualizarCabeca(qsizetype listados) {
    if (listados >= 0) _contagem->setText(QString::number(listados));
    const tema::Cores& c = tema::atual().cores();
    const bool comConta = _s.temContaDeSincronia && _s.temContaDeSincronia();
    const QString erro = _s.erroDaSincroniaMcp ? _s.erroDaSincroniaMcp() : QString();
    const bool sincronizando = _s.sincronizandoMcps && _s.sincronizandoMcps();
    QString icone, dica;
    if (!comConta) {
        icone = u"nuvemRiscada"_s;
        dica = idioma::t(u"Entre na conta para sincronizar MCPs remotos."_s);
    } else if (!erro.isEmpty()) {
        icone = u"nuvemRiscada"_s;
        dica = idioma::t(u"Não foi possível sincronizar agora"_s) + u": "_s + erro;
    } else if (sincronizando) {
        icone = u"nuvemSync"_s;
        dica = idioma::t(u"Sincronizando MCPs da conta…"_s);
    } else {
        icone = u"nuvemCheck"_s;
        dica = idioma::t(u"MCPs remotos sincronizados com a sua conta."_s);
    }
    _nuvem->setPixmap(recursos::iconeDaInterface(icone, erro.isEmpty() ? c.naSuperficieVariante : c.erro)
                          .pixmap(tema::icone::acao, tema::icone::acao));
    // The label holds just a pixmap, which cannot say which icon it is, so the name is kept beside
    // it as a property.
    _nuvem->setProperty("icone", icone);
    // The failure's text comes from the server: a plain tooltip.
    _nuvem->setToolTip(componentes::dicaLiteral(dica));
    // Hidden while a sync runs, so this button cannot start a second one on top of it.
    _sincronizar->setVisible(comConta && !sincronizando && _s.sincronizarMcps);
}

// The coroutine is a lambda without captures that takes what it needs as parameters. Parameters
// are copied into the coroutine's frame, while captures would die with the temporary lambda at the
// first suspension. The other background actions in this class follow the same pattern.
void McpPage::sincronizarAgora() {
    if (!_s.sincronizarMcps) return;
    QPointer<McpPage> eu(this);
    assincrono::soltar(
        [](QPointer<McpPage> eu, std::function<QCoro::Task<>()> sincronizar) -> QCoro::Task<> {
            auto tarefa = sincronizar();
            co_await std::move(tarefa);
            // The page may have been closed during the wait; the QPointer is then null and there
            // is no header to update.
            if (eu) eu->_atualizarCabeca(-1);
        }(eu, _s.sincronizarMcps),
        u"[mcp] "_s);
    // QCoro tasks start at once and run up to their first suspension, so by now the account can
    // already report that it is syncing. This refresh shows that state, and the one inside the
    // coroutine shows the result.
    _atualizarCabeca(-1);
}

// Rebuilds the rows from a fresh read of the registry, then applies filter and search. It also
// runs at the end of each catalogue rebuild, because the rows take their update mark from the
// catalogue.
void McpPage::_montarServidores() {
    componentes::esvaziar(_servidores);
    const QList<ServidorMcp> todos = _s.servidores ? _s.servidores() : QList<ServidorMcp>{};
    // Stored before filtering, since atualizarServidores compares it with a signature of the whole
    // list.
    _assinaturaDosServidores = assinaturaDe(_s, todos);
    QList<ServidorMcp> lista;
    // Both sides of the comparison are lowercased, and spaces around the typed text are ignored: "
    // Git " finds "github".
    const QString busca = _busca.trimmed().toLower();
    // The reports row stays while the search is empty or matches its title.
    if (_entradaRelatorios)
        _entradaRelatorios->setVisible(busca.isEmpty() ||
                                       idioma::t(u"Relatórios programados"_s).toLower().contains(busca));
    for (const ServidorMcp& x : todos) {
        // The house server is configured but never listed, whatever the filter. The count in the
        // header leaves it out as well.
        if (x.slug() == Mcp::kSlugDaCasa || !mcp_page::servidorPassaNoFiltro(x, _filtro)) continue;
        // The searchable text, with its tools and extras, is put together only when something was
        // typed.
        if (!busca.isEmpty() &&
            !mcp_page::textoDeBuscaDoServidor(
                 x, _s.ferramentasListadas ? _s.ferramentasListadas(x) : QList<FerramentaMcp>{},
                 _s.adicionaisDe ? _s.adicionaisDe(x) : QList<Json>{})
                 .toLower()
                 .contains(busca))
            continue;
        lista << x;
    }
    // Shows how many servers passed, not how many exist: with 5 configured and 2 matching, the
    // header reads 2.
    _atualizarCabeca(lista.size());
    if (lista.isEmpty()) {
        // The same row stands for no servers at all and for a search or filter that matched none.
        auto* vazio = new QWidget;
        vazio->setObjectName(u"servidores-vazio"_s);
        auto* linha = new QHBoxLayout(vazio);
        linha->setContentsMargins(tema::espaco::m, tema::espaco::p, 0, tema::espaco::p);
        linha->addWidget(componentes::iconeFixo(u"link"_s, tema::atual().cores().naSuperficieVariante, 18));
        linha->addWidget(componentes::rotulo(idioma::t(u"Nada por aqui ainda."_s), "secundario"), 1);
        _servidores->addWidget(vazio);
        return;
    }
    for (const ServidorMcp& s : lista) {
        linhas_mcp::DadosDaLinha d;
        d.servidor = s;
        d.ferramentas = _s.ferramentasDe ? _s.ferramentasDe(s).size() : 0;
        if (_s.estadoDe) d.estado = _s.estadoDe(s);
        d.erro = _s.erroDe ? _s.erroDe(s) : QString();
        d.opcionais = _s.adicionaisDe ? _s.adicionaisDe(s).size() : 0;
        // A row can be drawn before the catalogue has arrived. It then has no item and so no
        // update mark, until _montarLoja calls this method again.
        if (_ultimaLoja)
            for (const ItemDaLojaMcp& i : _ultimaLoja->itens)
                if (i.slug == s.slug()) {
                    d.item = i;
                    break;
                }
        // The pointer refers into `d` and is used just for this call; null stands for "not in the
        // catalogue".
        d.atualizacao = mcp_page::temAtualizacao(s, d.item ? &*d.item : nullptr);
        auto* linha = new LinhaDoServidorMcp(d, bool(_s.alternar));
        // The server is captured by value: `lista` is a local that is gone by the time the row
        // emits a signal.
        connect(linha, &LinhaDoServidorMcp::abrir, this, [this, s] { abrirFicha(s); });
        connect(linha, &LinhaDoServidorMcp::alternado, this,
                [this, s](bool ligado) { alternarServidor(s, ligado); });
        // Copied out of `d` for the lambda below, because `d` ends with this turn of the loop
        // while the row lives on.
        const std::optional<ItemDaLojaMcp> item = d.item;
        // These words are the contract with the row's menu; an unknown one does nothing.
        // "atualizar" follows the same path as adding from the catalogue, which keeps the settings
        // of the installed server. "reconectar" does not redraw here: a changed state is drawn
        // when atualizarServidores is next called.
        connect(linha, &LinhaDoServidorMcp::pedido, this, [this, s, item](const QString& valor) {
            if (valor == u"ver")
                abrirFicha(s);
            else if (valor == u"renomear")
                renomearServidor(s);
            else if (valor == u"reconectar" && _s.reconectar)
                assincrono::soltar(_s.reconectar(s), u"[mcp] "_s);
            else if (valor == u"atualizar" && item)
                adicionarDaLoja(*item);
            else if (valor == u"remover")
                removerServidor(s);
        });
        _servidores->addWidget(linha);
    }
}

// Keeps the text in `_ultimoEstado` as well as on the status line. _montarLoja sets that field by
// itself, because a catalogue failure is shown in its own row and not on this line.
void McpPage::_mostrar(const QString& texto, bool erro) {
    _ultimoEstado = texto;
    _estado->mostrar(texto, erro);
}

// Starts one load at a time. The flag is raised before the state is drawn, so the busy bar appears
// and an earlier error disappears as soon as a retry begins.
void McpPage::carregarLoja() {
    if (_carregando || !_s.buscarLoja) return;
    _carregando = true;
    _mostrarEstadoDaLoja();
    QPointer<McpPage> eu(this);
    auto busca = _s.buscarLoja;
    // Read again for each load, so a retry after signing in uses the new account's address.
    const QString base = _s.baseDaLoja ? _s.baseDaLoja() : QString();
    assincrono::soltar(
        [](QPointer<McpPage> eu, std::function<QCoro::Task<ResultadoLojaMcp>(QString)> busca,
           QString base) -> QCoro::Task<> {
            auto tarefa = busca(base);
            const ResultadoLojaMcp r = co_await std::move(tarefa);
            if (!eu) co_return;
            // Must be cleared before _montarLoja, which ends in _mostrarEstadoDaLoja: with the
            // flag still up, the bar would stay and both the error and the heading would remain
            // hidden.
            eu->_carregando = false;
            eu->_montarLoja(r);
        }(eu, busca, base),
        u"[mcp] "_s);
}

// Shows at most one of three things: the bar, the error row or the heading. The heading also needs
// at least one widget in `_loja`, so a search that matches nothing hides it. Call this after the
// cards have been added or emptied, not before.
void McpPage::_mostrarEstadoDaLoja() {
    const bool falhou = !_carregando && _ultimaLoja && _ultimaLoja->erro;
    _progresso->setVisible(_carregando);
    _erroDaLoja->setVisible(falhou);
    if (falhou) _textoDoErroDaLoja->setText(idioma::t(*_ultimaLoja->erro));
    _tituloDaLoja->setVisible(!_carregando && !falhou && _loja->count() > 0);
}

void McpPage::_montarLoja(const ResultadoLojaMcp& r) {
    // Stored first, because everything called below reads the member and not the argument. A
    // failed reload also replaces an earlier good answer.
    _ultimaLoja = r;
    if (r.erro) {
        componentes::esvaziar(_loja);
        _ultimoEstado = idioma::t(*r.erro);
        _mostrarEstadoDaLoja();
        // The rows are redrawn even after a failure, since their catalogue details come from the
        // answer that was just replaced.
        _montarServidores();
        return;
    }
    _montarItensDaLoja();
}

// One call is enough in either case: _montarItensDaLoja finishes by rebuilding the servers, and
// without a good catalogue there are no cards to draw.
void McpPage::_montarTudo() {
    if (_ultimaLoja && !_ultimaLoja->erro)
        _montarItensDaLoja();
    else
        _montarServidores();
}

// Requires `_ultimaLoja` to hold an answer, as it is dereferenced without a test. _montarLoja sets
// it just before calling, and _montarTudo checks it.
void McpPage::_montarItensDaLoja() {
    componentes::esvaziar(_loja);
    const ResultadoLojaMcp& r = *_ultimaLoja;
    // Prefers the complete list, so items already configured but absent from the page's own list
    // are not offered again; the shorter list is the fallback.
    const QList<ServidorMcp> configurados = _s.todosOsServidores ? _s.todosOsServidores()
                                            : _s.servidores      ? _s.servidores()
                                                                 : QList<ServidorMcp>{};
    for (const auto& [categoria, itens] : mcp_page::gruposDaLoja(r.itens, configurados, _filtro, _busca)) {
        auto* cabeca = new QWidget;
        cabeca->setObjectName(u"mcp-categoria-slim-"_s + categoria);
        auto* linhaDaCabeca = new QHBoxLayout(cabeca);
        linhaDaCabeca->setContentsMargins(0, tema::espaco::p, 0, 0);
        linhaDaCabeca->addWidget(
            componentes::iconeFixo(u"pacote"_s, tema::atual().cores().naSuperficieVariante, 16));
        linhaDaCabeca->addWidget(componentes::rotulo(categoria, "tituloDeLista"), 1);
        _loja->addWidget(cabeca);
        for (const ItemDaLojaMcp& item : itens) {
            // No action for what cannot be used here; a clock for what is not available yet.
            const QString motivo = impedimento(item);
            // Left empty when there is an impediment, which is how the card learns that it has no
            // action.
            std::function<void()> acao;
            if (motivo.isEmpty()) {
                // The action owns a copy of the item and a guarded pointer to the page, so it does
                // not depend on the catalogue list it came from. An item that needs settings opens
                // the form; the others are added directly.
                QPointer<McpPage> eu(this);
                if (item.exigeConfiguracao)
                    acao = [eu, item] {
                        if (eu) eu->configurarItem(item);
                    };
                else
                    acao = [eu, item] {
                        if (eu) eu->adicionarDaLoja(item);
                    };
            }
            // For an item not available yet the reason is withheld and the card receives neither
            // action nor text. For an available item that does not fit this device, `motivo` is
            // passed on.
            const bool emBreve = item.estado() != u"disponivel" && !naoRevisado(item);
            _loja->addWidget(new CartaoDaLojaMcp(item, std::move(acao), emBreve ? QString() : motivo));
        }
    }
    // Comes after the loop because the heading depends on how many widgets `_loja` now holds.
    _mostrarEstadoDaLoja();
    // A server added or removed meanwhile changes what the store offers and the rows' updates.
    _montarServidores();
}

void McpPage::adicionarDaLoja(const ItemDaLojaMcp& pedido) {
    // A copy: the confirmation below runs a dialog, and the store's cards (whose action holds
    // the item asked for) may be rebuilt meanwhile.
    const ItemDaLojaMcp item = pedido;
    // The dialogs below keep the event loop running, so the page can be destroyed before they
    // return.
    QPointer<McpPage> eu(this);
    if (!impedimento(item).isEmpty()) return;
    // An update keeps what the person set on the installed server: its name, token and uses.
    std::optional<ServidorMcp> existente;
    // Matched by slug and not by name, so a server the person renamed is still recognised as the
    // same item.
    for (const ServidorMcp& x : _s.servidores ? _s.servidores() : QList<ServidorMcp>{})
        if (x.slug() == item.slug.trimmed()) existente = x;
    ServidorMcp s;
    // The installed name wins, then the catalogue's, then the slug, so an update never undoes a
    // rename.
    s.nome = existente ? existente->nome : item.nome.isEmpty() ? item.slug : item.nome;
    s.slugGravado = item.slug.trimmed();
    // Taken from the catalogue even on an update: temAtualizacao later compares this value with
    // the offered version, and keeping the old one would leave the row asking to update.
    s.versaoCatalogo = item.versaoNpm;
    s.exclusivo = existente ? existente->exclusivo : item.exclusivo;
    s.permiteProjetoLocal = existente ? existente->permiteProjetoLocal : item.permiteProjetoLocal;
    s.permiteProjetoRemoto = existente ? existente->permiteProjetoRemoto : item.permiteProjetoRemoto;
    if (existente) {
        s.timeoutFerramentaSegundos = existente->timeoutFerramentaSegundos;
        // The token is only ever sent to the address it was saved for.
        if (!item.local() && CercaMcp::mesmaOrigem(existente->url, item.url.trimmed())) {
            // The token and its vault mark travel together. If the catalogue moved the item to
            // another origin, neither is copied and the server starts without a credential.
            s.token = existente->token;
            s.tokenNoCofre = existente->tokenNoCofre;
        }
    }
    if (item.local()) {
        std::optional<QString> comando;
        // The unreviewed case is tested first, so such an item goes through the confirmation even
        // if its package is also a managed one. A reviewed managed package gets its command from
        // the install dialog. Any other local item is left without a command and is not added.
        if (naoRevisado(item)) {
            // The exact command, read and accepted by the person, or nothing runs.
            if (!_s.confirmarComando || !_s.confirmarComando(this, item, item.comando)) return;
            comando = item.comando;
        } else if (item.instalacaoNpmGerenciada()) {
            comando = _s.instalar ? _s.instalar(this, item, item.comando) : std::nullopt;
        }
        // A cancelled install gives no command. The page is checked here too, before its members
        // are used again.
        if (!comando || !eu) return;
        s.comando = *comando;
        s.tipoExecucao = u"processo_local"_s;
    } else {
        s.url = item.url.trimmed();
    }
    // The empty category leaves whatever category the server already has; the last argument
    // selects the notice at the top of the window.
    _adicionarEConectar(std::move(s), {}, true);
}

void McpPage::adicionarServidorProprio() {
    _abrirFormulario({});
}

void McpPage::editarServidor(const ServidorMcp& servidor) {
    // A reference to another computer's process has nothing here to edit.
    if (servidor.referenciaLocal) return;
    OrigemDoFormulario origem;
    origem.servidor = servidor;
    // Categories are looked up by slug. Any answer other than "utilidade" opens the form on the
    // system choice.
    origem.utilidade = _s.categoriaDe && _s.categoriaDe(servidor.slug()) == u"utilidade";
    _abrirFormulario(std::move(origem));
}

void McpPage::configurarItem(const ItemDaLojaMcp& item) {
    // The same gate as in adicionarDaLoja, repeated because this method can be called without
    // going through a card.
    if (!impedimento(item).isEmpty()) return;
    OrigemDoFormulario origem;
    origem.item = item;
    _abrirFormulario(std::move(origem));
}

// The single way into the form, for a new server, an edited one or a catalogue item. The
// configured servers and the account state are read at this moment, so the form judges duplicate
// names against the list as it was on opening.
void McpPage::_abrirFormulario(OrigemDoFormulario origem) {
    if (!_s.pedirServidorProprio) return;
    origem.configurados = _s.servidores ? _s.servidores() : QList<ServidorMcp>{};
    origem.comConta = _s.temContaDeSincronia && _s.temContaDeSincronia();
    QPointer<McpPage> eu(this);
    assincrono::soltar(
        [](QPointer<McpPage> eu, McpPage::Servicos s, OrigemDoFormulario origem) -> QCoro::Task<> {
            // The form receives a copy of `origem`, because its item and server are needed again
            // once the answer arrives. The services are a copy too, so making this call does not
            // depend on the page's own member.
            auto pedindo = s.pedirServidorProprio(eu, origem);
            const std::optional<PedidoDeServidorProprio> pedido = co_await std::move(pedindo);
            // A cancelled form gives no request, and a page closed meanwhile has nobody to confirm
            // a command with; both end here.
            if (eu && pedido) eu->adicionarPedido(*pedido, origem.item, origem.servidor);
        }(eu, _s, std::move(origem)),
        u"[mcp] "_s);
}

// Turns the form's answer into a server and saves it. The refusal is checked again against a fresh
// list, since servers may have been added while the form was open.
void McpPage::adicionarPedido(const PedidoDeServidorProprio& pedido, const std::optional<ItemDaLojaMcp>& item,
                              const std::optional<ServidorMcp>& editado) {
    const QList<ServidorMcp> configurados = _s.servidores ? _s.servidores() : QList<ServidorMcp>{};
    if (const std::optional<QString> recusa = mcp_page::recusaDoServidorProprio(pedido, configurados)) {
        _mostrar(*recusa, true);
        return;
    }
    ServidorMcp s = mcp_page::servidorDoPedido(pedido);
    // Holds only for a remote server at the same origin with an unchanged token. A new token or
    // another origin leaves the mark at its default, so a typed value is not mistaken for the
    // stored one.
    if (editado && !s.local() && CercaMcp::mesmaOrigem(editado->url, s.url) && s.token == editado->token)
        // The token kept as it was stays where it was kept.
        s.tokenNoCofre = editado->tokenNoCofre;
    if (s.local()) {
        // Three ways to a command: a managed package goes through the install dialog, a new or
        // changed command needs a confirmation, and an edited server whose command is the same
        // passes straight on. Changing just the time limit therefore asks nothing.
        std::optional<QString> comando = s.comando;
        if (item && item->instalacaoNpmGerenciada()) {
            // A managed package is installed by the install dialog, which gives the command.
            comando = _s.instalar ? _s.instalar(this, *item, s.comando) : std::nullopt;
        } else if (!editado || editado->comando != s.comando) {
            // A command runs here: shown whole, as it will run, and confirmed first (one kept as
            // it was needs no new yes).
            ItemDaLojaMcp visto;
            visto.nome = s.nome;
            if (!_s.confirmarComando || !_s.confirmarComando(this, visto, s.comando)) return;
        }
        if (!comando) return;
        s.comando = *comando;
    }
    // Unlike a direct catalogue add, the form always states a category, so editing can also move a
    // server from one to the other.
    _adicionarEConectar(std::move(s), pedido.utilidade ? u"utilidade"_s : u"sistema"_s);
}

// The last step shared by both ways of adding. "Connecting" is shown before the work starts and is
// replaced by the outcome on the same status line.
void McpPage::_adicionarEConectar(ServidorMcp s, QString categoria, bool daLoja) {
    _mostrar(idioma::t(u"Conectando…"_s), false);
    QPointer<McpPage> eu(this);
    auto adicionar = _s.adicionar;
    auto definirCategoria = _s.definirCategoria;
    assincrono::soltar(
        [](QPointer<McpPage> eu, std::function<QCoro::Task<std::optional<QString>>(ServidorMcp)> adicionar,
           std::function<QCoro::Task<>(QString, QString)> definirCategoria, ServidorMcp s, QString categoria,
           bool daLoja) -> QCoro::Task<> {
            // Passes a copy, since the slug, name and address of `s` are still needed after the
            // wait.
            auto tarefa = adicionar(s);
            const std::optional<QString> erro = co_await std::move(tarefa);
            // Saved only once the server was accepted, and before the page check: closing the page
            // during the connection does not lose the chosen category.
            if (!erro && !categoria.isEmpty() && definirCategoria)
                co_await definirCategoria(s.slug(), categoria);
            if (!eu) co_return;
            if (daLoja) {
                // A store item was connected and its tools listed, or the registry put back what
                // was there: the outcome at the top of the window.
                const QString texto = erro        ? *erro
                                      : s.local() ? idioma::t(u"Instalado e testado"_s)
                                                  : idioma::t(u"Conectado e testado"_s);
                // Older notices are cleared first, so the result is not shown beside one from an
                // earlier action.
                AvisoNoTopo::esconderAvisos();
                AvisoNoTopo::avisarNoTopo(eu.data(), texto);
                eu->_mostrar(texto, erro.has_value());
            } else if (erro)
                eu->_mostrar(*erro, true);
            else if (const std::optional<QString> aviso =
                         s.url.isEmpty() ? std::nullopt : CercaMcp::aviso(s.url))
                // Saved; but what goes to a plain-http address crosses the network unprotected.
                eu->_mostrar(idioma::t(*aviso), true);
            else
                eu->_mostrar(idioma::t(u"Servidor adicionado: {nome}"_s).replace(u"{nome}"_s, s.nome), false);
            // Redraws after a failure as well, so the rows show what the registry holds now and
            // not what was attempted.
            eu->_montarTudo();
        }(eu, adicionar, definirCategoria, s, std::move(categoria), daLoja),
        u"[mcp] "_s);
}

// The redraw waits for the registry to finish, so the row ends up showing the recorded state and
// not merely the click.
void McpPage::alternarServidor(const ServidorMcp& servidor, bool ligado) {
    if (!_s.alternar) return;
    QPointer<McpPage> eu(this);
    assincrono::soltar(
        [](QPointer<McpPage> eu, std::function<QCoro::Task<>(ServidorMcp, bool)> alternar, ServidorMcp s,
           bool ligado) -> QCoro::Task<> {
            auto tarefa = alternar(std::move(s), ligado);
            co_await std::move(tarefa);
            if (eu) eu->_montarTudo();
        }(eu, _s.alternar, servidor, ligado),
        u"[mcp] "_s);
}

// Needs both the question and the renaming service, and does nothing if either is missing. The
// services are copied into the coroutine because the dialog can outlast the page.
void McpPage::renomearServidor(const ServidorMcp& servidor) {
    if (!_s.renomear || !_s.pedirNome) return;
    QPointer<McpPage> eu(this);
    assincrono::soltar(
        [](QPointer<McpPage> eu, McpPage::Servicos s, ServidorMcp servidor) -> QCoro::Task<> {
            auto pedindo = s.pedirNome(eu, servidor.nome);
            // Empty when the dialog was cancelled. Otherwise the name is compared trimmed, so
            // adding a space at the end counts as unchanged.
            const std::optional<QString> nome = co_await std::move(pedindo);
            // An empty or unchanged name calls nothing.
            if (!eu || !nome || nome->trimmed().isEmpty() || nome->trimmed() == servidor.nome) co_return;
            auto tarefa = s.renomear(std::move(servidor), nome->trimmed());
            co_await std::move(tarefa);
            if (eu) eu->_montarTudo();
        }(eu, _s, servidor),
        u"[mcp] "_s);
}

// Gathers what the details window shows at the moment it opens; registry changes after that do not
// reach it through this copy.
void McpPage::abrirFicha(const ServidorMcp& servidor) {
    FichaDoServidorMcp::Conteudo c;
    c.servidor = servidor;
    c.ferramentas = _s.ferramentasListadas ? _s.ferramentasListadas(servidor) : QList<FerramentaMcp>{};
    // Without a category service a server counts as a system one, matching the form's initial
    // choice.
    c.categoria = _s.categoriaDe ? _s.categoriaDe(servidor.slug()) : u"sistema"_s;
    c.adicionais = _s.adicionaisDe ? _s.adicionaisDe(servidor) : QList<Json>{};
    if (comEventos(_s, servidor)) {
        // Copied so that the factory below owns what it needs: the details window may call it
        // after this method has returned.
        const ServicosDeEventosMcp eventos = *_s.eventos;
        const CartaoEventosDoMcp::Abrir abrir = _s.abrirEventos;
        c.cartaoDeEventos = [servidor, eventos, abrir]() -> QWidget* {
            return new CartaoEventosDoMcp(servidor, eventos, abrir);
        };
    }
    QPointer<McpPage> eu(this);
    // A child of the top window and not of the page, so it can outlive the page; the guarded
    // pointer covers that.
    auto* ficha = new FichaDoServidorMcp(std::move(c), _s.abrirHabilidade, window());
    ficha->setAttribute(Qt::WA_DeleteOnClose);
    // Requests to rename or edit are read after the window is accepted. Closing it schedules the
    // deletion instead of doing it at once, so `ficha` can still be asked here.
    connect(ficha, &QDialog::accepted, this, [eu, ficha, servidor] {
        if (!eu) return;
        if (ficha->pediuRenomear()) eu->renomearServidor(servidor);
        if (ficha->pediuEditar()) eu->editarServidor(servidor);
    });
    ficha->open();
}

// The confirmation is skipped when no such service was given, and a missing remover ends the
// method before anything is asked.
void McpPage::removerServidor(const ServidorMcp& servidor) {
    if (!_s.remover) return;
    if (_s.confirmarRemocao && !_s.confirmarRemocao(this, servidor)) return;
    QPointer<McpPage> eu(this);
    assincrono::soltar(
        [](QPointer<McpPage> eu, std::function<QCoro::Task<>(ServidorMcp)> remover,
           ServidorMcp s) -> QCoro::Task<> {
            // Copied before `s` is moved into the remover, as the final message still needs it.
            const QString nome = s.nome;
            std::exception_ptr falha;
            try {
                auto tarefa = remover(std::move(s));
                co_await std::move(tarefa);
            } catch (...) {
                // Kept and not handled here, so success and failure share the page check and the
                // redraw below. A failed removal also redraws, which shows whether the server is
                // still registered.
                falha = std::current_exception();
            }
            if (!eu) co_return;
            if (falha)
                eu->_mostrar(idioma::t(u"Não consegui apagar a credencial deste servidor do cofre seguro."_s),
                             true);
            else
                eu->_mostrar(idioma::t(u"Servidor removido: {nome}"_s).replace(u"{nome}"_s, nome), false);
            eu->_montarTudo();
        }(eu, _s.remover, servidor),
        u"[mcp] "_s);
}

namespace mcp_page {

// A reference to a process on another computer counts as local, although it has no command here.
// An empty or unknown filter lets everything through.
bool servidorPassaNoFiltro(const ServidorMcp& servidor, const QString& filtro) {
    const bool local = servidor.local() || servidor.referenciaLocal;
    if (filtro == u"ativas") return servidor.ligado;
    if (filtro == u"local") return local;
    if (filtro == u"remoto") return !local;
    return true;
}

// Joins the name, the tools and the extras with spaces, so words from neighbouring fields do not
// run together. Server "Notas" with the tool "ler" described as "abre nota" gives "Notas ler abre
// nota ". Lowercasing is left to the caller.
QString textoDeBuscaDoServidor(const ServidorMcp& servidor, const QList<FerramentaMcp>& ferramentas,
                               const QList<Json>& adicionais) {
    QStringList partes;
    for (const FerramentaMcp& f : ferramentas)
        partes << f.nome + u' ' + f.descricao;
    QStringList recursos;
    // A missing name or description is read as an empty text, so an incomplete entry still adds
    // the half it has.
    for (const Json& r : adicionais)
        recursos << json::formaDeTexto(r.value("nome", Json(""))) + u' ' +
                        json::formaDeTexto(r.value("descricao", Json("")));
    return servidor.nome + u' ' + partes.join(u' ') + u' ' + recursos.join(u' ');
}

// Filters the catalogue and groups it by category. Categories come out in the map's order, with
// capitals before small letters ("Zeta" before "agenda"), while items inside a group keep the
// order of the catalogue.
QList<std::pair<QString, QList<ItemDaLojaMcp>>> gruposDaLoja(const QList<ItemDaLojaMcp>& itens,
                                                             const QList<ServidorMcp>& configurados,
                                                             const QString& filtro, const QString& busca) {
    QMap<QString, QList<ItemDaLojaMcp>> grupos; // QString's operator< is code-unit order
    // Catalogue items are not servers yet, so none of them can be switched on.
    if (filtro == u"ativas") return {};
    const QString b = busca.trimmed().toLower();
    for (const ItemDaLojaMcp& item : itens) {
        if (item.slug == Mcp::kSlugDaCasa) continue;
        if (filtro == u"local" && !item.local()) continue;
        if (filtro == u"remoto" && item.local()) continue;
        // Either match hides the item: the slug covers one installed from the catalogue and
        // renamed, the name covers one the person typed in under the same name.
        if (std::any_of(configurados.cbegin(), configurados.cend(),
                        [&](const ServidorMcp& s) { return s.slug() == item.slug || s.nome == item.nome; }))
            continue;
        // Searches the name and the category only, so a word found just in the slug does not bring
        // an item up.
        if (!b.isEmpty() && !(item.nome + u' ' + item.categoria).toLower().contains(b)) continue;
        grupos[item.categoria].append(item);
    }
    QList<std::pair<QString, QList<ItemDaLojaMcp>>> r;
    for (auto it = grupos.cbegin(); it != grupos.cend(); ++it)
        r.append({it.key(), it.value()});
    return r;
}

// Applies to available items with a managed package, on a server that has a command. Null means
// the catalogue does not have the server, and the answer is then no.
bool temAtualizacao(const ServidorMcp& servidor, const ItemDaLojaMcp* item) {
    if (!item || item->estado() != u"disponivel" || !item->instalacaoNpmGerenciada() ||
        servidor.comando.isEmpty())
        return false;
    // The recorded version decides whenever there is one, and any difference counts: "1.2.0"
    // installed and "1.3.0" offered is an update, and so is the reverse.
    if (const QString instalada = servidor.versaoCatalogo.trimmed(); !instalada.isEmpty())
        return instalada != item->versaoNpm;
    // Only a managed install's path names its version; any other command is not ours to judge.
    const QStringList pecas =
        QString(servidor.comando).replace(u'\\', u'/').split(QRegularExpression(u"[/\\s'\"]"_s));
    // With no recorded version, the command is cut at slashes, spaces and quotes.
    // "C:\srv\1.2.0\run.cmd" gives the pieces C:, srv, 1.2.0 and run.cmd, so an offered 1.3.0 is
    // an update and 1.2.0 is not. Whole pieces are compared: 1.2 is not found inside 1.2.0.
    return !item->versaoNpm.isEmpty() && !pecas.contains(item->versaoNpm);
}

namespace {

// The program of a command line: its first word, without quotes, by its file name.
QString programaDe(const QString& comando) {
    // For '/usr/bin/node' srv.js the first word is '/usr/bin/node' with its quotes; removing one
    // character at each end leaves the path, and the file name is "node".
    QString primeira = comando.trimmed().section(QRegularExpression(u"\\s+"_s), 0, 0);
    if (primeira.size() >= 2 && (primeira.front() == u'\'' || primeira.front() == u'"'))
        primeira = primeira.mid(1, primeira.size() - 2);
    return QFileInfo(primeira).fileName();
}

} // namespace

// Text that is not a whole number falls back to 5, and numbers are held between 1 and 30: "0"
// gives 1, "45" gives 30, "abc" or an empty field gives 5.
int minutosDaFerramenta(const QString& texto) {
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? std::clamp(n, 1, 30) : 5;
}

// Builds the server from a request; call it after recusaDoServidorProprio has accepted the
// request, as nothing is refused here.
ServidorMcp servidorDoPedido(const PedidoDeServidorProprio& pedido) {
    ServidorMcp s;
    s.nome = nomeDoServidorProprio(pedido);
    s.exclusivo = pedido.exclusivo;
    // Exclusive use overrides both project permissions. The form merely disables those switches
    // and still reports their values, so this is where they are dropped.
    s.permiteProjetoLocal = pedido.permiteProjetoLocal && !pedido.exclusivo;
    s.permiteProjetoRemoto = pedido.permiteProjetoRemoto && !pedido.exclusivo;
    // Minutes become seconds after the limits are applied: "45" is held to 30 and stored as 1800.
    s.timeoutFerramentaSegundos = minutosDaFerramenta(pedido.minutos) * 60;
    s.slugGravado = pedido.slug.trimmed();
    s.versaoCatalogo = pedido.versaoCatalogo;
    // A command decides the kind. The address and token are then not copied, so a local server
    // never carries a credential from the request.
    if (const QString comando = pedido.comando.trimmed(); !comando.isEmpty()) {
        s.comando = comando;
        s.tipoExecucao = u"processo_local"_s;
    } else {
        s.url = pedido.endereco.trimmed();
        s.token = pedido.token.trimmed();
    }
    return s;
}

// The typed name comes first, then the program of the command, then the host of the address. The
// result can be empty, for instance when the address has no host; recusaDoServidorProprio refuses
// a name that gives no slug.
QString nomeDoServidorProprio(const PedidoDeServidorProprio& pedido) {
    if (const QString nome = pedido.nome.trimmed(); !nome.isEmpty()) return nome;
    if (!pedido.comando.trimmed().isEmpty()) return programaDe(pedido.comando);
    return QUrl(pedido.endereco.trimmed()).host();
}

// Returns the message to show, or nothing when the request can be saved. The form calls it to stay
// open on a mistake, and the page calls it again before saving.
std::optional<QString> recusaDoServidorProprio(const PedidoDeServidorProprio& pedido,
                                               const QList<ServidorMcp>& configurados) {
    const QString comando = pedido.comando.trimmed();
    const QString endereco = pedido.endereco.trimmed();
    // Equal here means both empty or both filled, so one test demands exactly one of the two.
    if (comando.isEmpty() == endereco.isEmpty())
        return idioma::t(u"Escreva o comando ou o endereço do servidor."_s);
    if (!comando.isEmpty() &&
        (comando.contains(u'\n') || comando.contains(u'\r') || comando.contains(QChar(u'\0'))))
        return idioma::t(u"O comando cabe em uma linha."_s);
    // An address as the registry's fence takes it: https, or plain http without a token (its
    // warning shown once saved), or to this machine.
    if (!endereco.isEmpty())
        if (const std::optional<QString> recusa =
                CercaMcp::recusa(endereco, !pedido.token.trimmed().isEmpty()))
            return idioma::t(*recusa);
    // A throwaway server, used only to derive the slug from the name by the registry's own rule.
    ServidorMcp novo;
    novo.nome = nomeDoServidorProprio(pedido);
    if (novo.slug().isEmpty()) return idioma::t(u"Dê ao servidor um nome com letras ou números."_s);
    // An edited server keeps its slug: only another server of that slug is in the way.
    const QString fixo = pedido.slug.trimmed();
    const QString slug = fixo.isEmpty() ? novo.slug() : fixo;
    // The house slug is refused even when it came fixed with the request, so this test stands
    // before the early return below.
    if (slug == Mcp::kSlugDaCasa) return idioma::t(u"Já existe um servidor com esse nome."_s);
    // A slug fixed by an edited server or a catalogue item is expected to be in the list already,
    // so the search for duplicates covers only names newly typed.
    if (!fixo.isEmpty()) return std::nullopt;
    for (const ServidorMcp& s : configurados)
        if (s.slug() == slug) return idioma::t(u"Já existe um servidor com esse nome."_s);
    return std::nullopt;
}

} // namespace mcp_page

// The form for a brand-new server: without a server or an item in its origin, the fields start
// empty or at their defaults.
FormularioServidorProprio::FormularioServidorProprio(QList<ServidorMcp> configurados, QWidget* pai)
    : FormularioServidorProprio(OrigemDoFormulario{.configurados = std::move(configurados)}, pai) {}

// Builds the widgets, connects them and only then fills in the starting values, so the explanation
// and the disabled switches follow those values through the same signals as a click.
FormularioServidorProprio::FormularioServidorProprio(OrigemDoFormulario origem, QWidget* pai)
    : QDialog(pai), _origem(std::move(origem)) {
    setObjectName(u"servidor-proprio"_s);
    setWindowTitle(idioma::t(u"Servidor MCP"_s));
    setModal(true);
    setMinimumWidth(460);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Servidor MCP"_s), "tituloDeDialogo"));
    coluna->addWidget(componentes::rotulo(idioma::t(u"Nome"_s)));
    _nome = new QLineEdit;
    _nome->setObjectName(u"nome"_s);
    _nome->setPlaceholderText(idioma::t(u"Opcional"_s));
    coluna->addWidget(_nome);
    auto* tipos = new QHBoxLayout;
    _endereco = new QRadioButton(idioma::t(u"Remoto (URL)"_s));
    _endereco->setObjectName(u"tipo-endereco"_s);
    _comando = new QRadioButton(idioma::t(u"Local (comando)"_s));
    _comando->setObjectName(u"tipo-comando"_s);
    tipos->addWidget(_endereco);
    tipos->addWidget(_comando);
    tipos->addStretch(1);
    coluna->addLayout(tipos);
    _rotuloDoValor = componentes::rotulo(QString());
    coluna->addWidget(_rotuloDoValor);
    _valor = new QLineEdit;
    _valor->setObjectName(u"valor"_s);
    coluna->addWidget(_valor);
    _rotuloDoToken = componentes::rotulo(idioma::t(u"Token (se precisar)"_s));
    coluna->addWidget(_rotuloDoToken);
    _token = new QLineEdit;
    _token->setObjectName(u"token"_s);
    _token->setEchoMode(QLineEdit::Password);
    coluna->addWidget(_token);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Tempo máximo por ferramenta (minutos)"_s)));
    // Matches what minutosDaFerramenta falls back to when the text is not a number.
    _minutos = new QLineEdit(u"5"_s);
    _minutos->setObjectName(u"minutos"_s);
    _minutos->setMaximumWidth(120);
    coluna->addWidget(_minutos);
    auto* ajudaDoTempo = componentes::rotulo(
        idioma::t(
            u"Consultas lentas podem usar de 1 a 30 minutos. O aperto de mão continua limitado a 30 segundos."_s),
        "secundario");
    ajudaDoTempo->setWordWrap(true);
    coluna->addWidget(ajudaDoTempo);
    coluna->addWidget(componentes::rotulo(idioma::t(u"O que este MCP alcança"_s)));
    // This pair of radio buttons needs a parent of its own. Qt makes radio buttons exclusive among
    // siblings, so without this widget choosing a category would clear the choice between remote
    // and local.
    auto* categoria = new QWidget;
    categoria->setObjectName(u"mcp-categoria"_s);
    auto* linhaDaCategoria = new QHBoxLayout(categoria);
    linhaDaCategoria->setContentsMargins(0, 0, 0, 0);
    _sistema = new QRadioButton(idioma::t(u"Sistema"_s));
    _sistema->setObjectName(u"categoria-sistema"_s);
    _sistema->setChecked(true);
    _utilidade = new QRadioButton(idioma::t(u"Utilidade"_s));
    _utilidade->setObjectName(u"categoria-utilidade"_s);
    linhaDaCategoria->addWidget(_sistema);
    linhaDaCategoria->addWidget(_utilidade);
    linhaDaCategoria->addStretch(1);
    coluna->addWidget(categoria);
    _explicacaoDaCategoria = componentes::rotulo(QString(), "secundario");
    _explicacaoDaCategoria->setWordWrap(true);
    coluna->addWidget(_explicacaoDaCategoria);
    // Makes one labelled switch row and returns the switch. It captures by reference, which is
    // fine because it is called only inside this constructor. The accessible name repeats the
    // label, since the two are separate widgets.
    const auto chave = [&](const QString& objeto, const QString& texto) {
        auto* linha = new QHBoxLayout;
        auto* rotulo = componentes::rotulo(texto);
        rotulo->setWordWrap(true);
        auto* interruptor = new Interruptor;
        interruptor->setObjectName(objeto);
        interruptor->setCheckable(true);
        interruptor->setAccessibleName(texto);
        linha->addWidget(rotulo, 1);
        linha->addWidget(interruptor);
        coluna->addLayout(linha);
        return interruptor;
    };
    _exclusivo = chave(u"exclusivo"_s, idioma::t(u"Uso exclusivo nesta conversa"_s));
    auto* exclusivoExplica = componentes::rotulo(
        idioma::t(u"Não mistura este MCP com outras ferramentas ou conectores."_s), "secundario");
    exclusivoExplica->setWordWrap(true);
    coluna->addWidget(exclusivoExplica);
    _permiteLocal = chave(u"permite-local"_s, idioma::t(u"Permitir com projeto local"_s));
    _permiteRemoto = chave(u"permite-remoto"_s, idioma::t(u"Permitir com servidor remoto"_s));
    // Where the server's settings live.
    auto* nota = componentes::rotulo(
        _origem.comConta
            ? idioma::t(u"MCP remoto acompanha a sua conta e o token fica cifrado no cofre. MCP por "
                        u"comando continua somente neste computador. Cada uso passa pela sua "
                        u"permissão."_s)
            : idioma::t(u"Entre na sua conta para sincronizar MCPs remotos entre os seus aparelhos. "
                        u"MCP por comando continua somente neste computador."_s),
        "secundario");
    nota->setObjectName(u"nota-da-conta"_s);
    nota->setWordWrap(true);
    coluna->addWidget(nota);
    _erro = componentes::textoSimples(QString(), tema::tamanhoDe(tema::Papel::legenda), c.erro);
    _erro->setObjectName(u"erro"_s);
    _erro->setWordWrap(true);
    _erro->hide();
    coluna->addWidget(_erro);
    coluna->addStretch(1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"cancelar"_s);
    _continuar = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
    _continuar->setObjectName(u"salvar"_s);
    // Enter in a field submits the form, which still passes through the check in _tentar.
    _continuar->setDefault(true);
    botoes->addWidget(cancelar);
    botoes->addWidget(_continuar);
    coluna->addLayout(botoes);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(_continuar, &QPushButton::clicked, this, &FormularioServidorProprio::_tentar);
    // Listening to one of the two buttons is enough: being exclusive, any change between them also
    // toggles this one.
    connect(_comando, &QRadioButton::toggled, this, &FormularioServidorProprio::_aoMudarTipo);
    // textEdited fires for typing but not for setText, so an old error goes away when the person
    // edits and is unaffected by the form filling its own fields.
    connect(_valor, &QLineEdit::textEdited, _erro, &QWidget::hide);
    connect(_token, &QLineEdit::textEdited, _erro, &QWidget::hide);
    const auto explicar = [this] {
        _explicacaoDaCategoria->setText(_utilidade->isChecked()
                                            ? idioma::t(u"Documentação, agenda, busca: pode entrar no meio "
                                                        u"de uma conversa, mas depois de usado "
                                                        u"não sai dela."_s)
                                            : idioma::t(u"Máquina, VPS, banco ou painel: depois da primeira "
                                                        u"mensagem fica fixo na conversa. Para "
                                                        u"usar outro, abra uma nova conversa."_s));
    };
    connect(_utilidade, &QRadioButton::toggled, this, explicar);
    // Called once by hand, because setting a radio button to the state it already has emits
    // nothing and the text would stay empty.
    explicar();
    // Exclusive use allows no project: the switches keep their values but cannot change.
    connect(_exclusivo, &QAbstractButton::toggled, this, [this](bool exclusivo) {
        // Disabling leaves the checked state alone, so turning exclusive use off again brings back
        // the earlier choices.
        _permiteLocal->setEnabled(!exclusivo);
        _permiteRemoto->setEnabled(!exclusivo);
    });
    // What it starts from: the edited server, else the store item, else nothing.
    const std::optional<ServidorMcp>& sv = _origem.servidor;
    const std::optional<ItemDaLojaMcp>& it = _origem.item;
    _nome->setText(sv ? sv->nome : it ? (it->nome.isEmpty() ? it->slug : it->nome) : QString());
    const QString comando = sv ? sv->comando : it ? it->comando : QString();
    const QString endereco = sv ? sv->url : it ? it->url : QString();
    // The presence of a command decides the kind, so a new form with neither value opens as
    // remote.
    const bool local = !comando.isEmpty();
    (local ? _comando : _endereco)->setChecked(true);
    // Set after the radio choice above, whose signal may already have run _aoMudarTipo and swapped
    // the still-empty values. From here on the field, both stored texts and the flag agree.
    _valor->setText(local ? comando : endereco);
    _enderecoGuardado = endereco;
    _comandoGuardado = comando;
    _mostrandoComando = local;
    if (sv) _token->setText(sv->token);
    // Seconds are shown as the nearest whole minute: 300 gives 5, and 90 gives 2, which saves back
    // as 120.
    _minutos->setText(QString::number(sv ? std::lround(sv->timeoutFerramentaSegundos / 60.0) : 5));
    _utilidade->setChecked(sv && _origem.utilidade);
    // An edited server's own settings win over the item's; with neither, the switch starts off.
    _exclusivo->setChecked(sv ? sv->exclusivo : it && it->exclusivo);
    _permiteLocal->setChecked(sv ? sv->permiteProjetoLocal : it && it->permiteProjetoLocal);
    _permiteRemoto->setChecked(sv ? sv->permiteProjetoRemoto : it && it->permiteProjetoRemoto);
    // Called directly because opening as remote may toggle nothing, which would leave the label
    // and the example text unset.
    _aoMudarTipo();
    // Never squeezed below what its fields need, whatever size it is opened at.
    for (QLineEdit* campo : findChildren<QLineEdit*>())
        campo->setMinimumHeight(campo->sizeHint().height());
    coluna->setSizeConstraint(QLayout::SetMinimumSize);
    resize(520, sizeHint().height());
}

// Asks whether the label was explicitly hidden, not whether it is visible: a label inside a dialog
// not yet shown is never visible, and its error would otherwise read as empty.
QString FormularioServidorProprio::erro() const {
    return _erro->isHidden() ? QString() : _erro->text();
}

// Reads the form as it stands, valid or not. The minutes stay as typed, since limits and fallback
// belong to minutosDaFerramenta.
PedidoDeServidorProprio FormularioServidorProprio::pedido() const {
    PedidoDeServidorProprio p;
    // A catalogue item or an edited server fixes the slug, so renaming it in the form does not
    // turn it into another server. For a new one it stays empty and is derived from the name.
    p.slug = _origem.item ? _origem.item->slug : _origem.servidor ? _origem.servidor->slug() : QString();
    p.versaoCatalogo = _origem.item       ? _origem.item->versaoNpm
                       : _origem.servidor ? _origem.servidor->versaoCatalogo
                                          : QString();
    p.nome = _nome->text().trimmed();
    (_comando->isChecked() ? p.comando : p.endereco) = _valor->text().trimmed();
    // The token field is only hidden for a command and may still hold text, so it is left out
    // here.
    if (!_comando->isChecked()) p.token = _token->text().trimmed();
    p.minutos = _minutos->text();
    p.utilidade = _utilidade->isChecked();
    p.exclusivo = _exclusivo->isChecked();
    p.permiteProjetoLocal = _permiteLocal->isChecked();
    p.permiteProjetoRemoto = _permiteRemoto->isChecked();
    return p;
}

void FormularioServidorProprio::_aoMudarTipo() {
    const bool comando = _comando->isChecked();
    // One field serves both kinds: each keeps what was typed for it.
    if (_mostrandoComando != comando) {
        (_mostrandoComando ? _comandoGuardado : _enderecoGuardado) = _valor->text();
        // Typing "abc" as an address and switching to command stores "abc" and shows the last
        // command; switching back restores "abc". The flag tells whose text is in the field, so a
        // call without a change of kind swaps nothing.
        _valor->setText(comando ? _comandoGuardado : _enderecoGuardado);
        _mostrandoComando = comando;
    }
    _rotuloDoValor->setText(comando ? idioma::t(u"Comando"_s) : u"URL"_s);
    _rotuloDoToken->setVisible(!comando);
    _token->setVisible(!comando);
    // Examples only: in the person's language, as a command and an address read there.
    _valor->setPlaceholderText(comando ? idioma::t(u"npx -y @empresa/servidor-mcp"_s)
                                       : idioma::t(u"https://exemplo.com/mcp"_s));
    // The message was about the value of the other kind, which is no longer on show.
    _erro->hide();
}

// Closes the form only when the request would be accepted, so a mistake costs the person nothing
// already typed. The configured list is the one taken when the form was opened.
void FormularioServidorProprio::_tentar() {
    if (const std::optional<QString> recusa =
            mcp_page::recusaDoServidorProprio(pedido(), _origem.configurados)) {
        _erro->setText(*recusa);
        _erro->show();
        return;
    }
    accept();
}

// Opens the form without blocking and resumes when it is finished. Nothing is returned when there
// is no parent, when the form is cancelled or when it no longer exists.
QCoro::Task<std::optional<PedidoDeServidorProprio>>
FormularioServidorProprio::pedir(QWidget* pai, OrigemDoFormulario origem) {
    if (!pai) co_return std::nullopt;
    // Deleted only once its answer is read.
    QPointer<FormularioServidorProprio> dialogo =
        new FormularioServidorProprio(std::move(origem), pai->window());
    dialogo->open();
    const int resultado = co_await qCoro(dialogo.data(), &QDialog::finished);
    // The parent window owns the dialog and can destroy it during the wait, so the pointer is
    // tested before the answer is read.
    if (!dialogo) co_return std::nullopt;
    // Read before deletion is scheduled and before the result is looked at; after a cancel the
    // copy is simply discarded.
    const PedidoDeServidorProprio pedido = dialogo->pedido();
    dialogo->deleteLater();
    if (resultado != QDialog::Accepted) co_return std::nullopt;
    co_return pedido;
}
