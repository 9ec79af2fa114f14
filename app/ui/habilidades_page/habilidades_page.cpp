/*
 * Shows the account's skills, connections and MCP servers in three tabs, or a single category when
 * embedded in another screen. The constructor builds the fixed frame once; _redesenhar then
 * refreshes the tab counts and has _montarAba rebuild the visible tab from _catalogo, the search
 * text and the filters. The catalogue arrives through carregar or as the answer to alternar, and
 * both pass through _guardar, which also hands it to the store, the shared last catalogue and the
 * listeners. _geracao lets the newest answer win, and _alternando holds the id of the one switch
 * in flight. The outside world is reached through the functions in Servicos, which
 * servicosDoSistema fills in and which may be empty.
 */
#include "ui/habilidades_page/habilidades_page.h"

#include "ui/habilidades_page/pecas_da_pagina.h"

#include "core/base/assincrono.h"
#include "core/mcp/estado_mcp.h"
#include "core/portas/conta_de_sync.h"
#include "core/projetos/casa_lumora.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "sync/zu_sync.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"
#include "ui/conectores_oficiais/conectores_oficiais.h"
#include "ui/mcp/mcp_page.h"

#include <QCoro/QCoroSignal>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace habilidades_page;
using namespace habilidades_page::pecas;

namespace {

// Holds the function given to instalarRecarregarCasa. The service made in servicosDoSistema looks
// it up at the moment of each call, so installing it after a page was built still takes effect.
std::function<QCoro::Task<>()>& recarregarCasaDoSistema() {
    static std::function<QCoro::Task<>()> f;
    return f;
}

// Unlike the reload function above, these are copied when servicosDoSistema runs, so they must be
// installed before the page's services are made.
HabilidadesPage::CanaisDeMensagens& canaisDeMensagensDoSistema() {
    static HabilidadesPage::CanaisDeMensagens c;
    return c;
}

// Thrown when there is no account to ask or the needed service is empty. The page's coroutines
// catch it and show it as a sentence, so the message is already translated when it is built.
struct SemConta : std::runtime_error {
    SemConta()
        : std::runtime_error(idioma::t(u"Entre na sua conta para escolher as habilidades."_s).toStdString()) {
    }
};

// Takes every piece off the list; `fica` (the shared search field) only leaves the layout.
void esvaziar(QLayout* lista, QWidget* fica) {
    // takeAt hands over ownership of the layout item, which is why each one is deleted here.
    // Spacers have neither widget nor layout and are simply deleted.
    while (QLayoutItem* item = lista->takeAt(0)) {
        if (QWidget* w = item->widget(); w && w != fica) componentes::tirarDaTela(w);
        // A nested layout is emptied before it is deleted, because deleting a layout does not
        // delete the widgets it arranged. The layout is the item itself, so the one delete below
        // frees it.
        if (QLayout* l = item->layout()) esvaziar(l, fica);
        delete item;
    }
}

// Counts providers, not items: three connected Google items in one group add one.
int gruposConectados(const QList<Json>& conexoes) {
    const QList<GrupoDeConexao> grupos = porProvedor(conexoes);
    return int(
        std::count_if(grupos.cbegin(), grupos.cend(), [](const GrupoDeConexao& g) { return g.conectado(); }));
}

QString iconeDe(const Json& r) {
    return iconeDaHabilidade(textoDe(r, "id"));
}

} // namespace

namespace habilidades_page::pecas {

QFrame* ladrilho(const QString& icone, const QColor& cor) {
    auto* f = new QFrame;
    f->setFixedSize(34, 34);
    f->setStyleSheet(
        u"QFrame { background: %1; border-radius: 9px; }"_s.arg(tema::css(componentes::comAlfa(cor, 0.14))));
    auto* l = new QHBoxLayout(f);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(componentes::iconeFixo(icone, cor, 18), 0, Qt::AlignCenter);
    return f;
}

// For names and descriptions from the catalogue, shown on one line. The Ignored width policy keeps
// a long text from widening its row; the label takes what the layout leaves, down to 40 pixels.
QLabel* rotuloDeUmaLinha(const QString& texto, tema::Papel papel, const QColor& cor, bool negrito) {
    QLabel* l = componentes::textoSimples(texto, papel, cor, negrito);
    // Without this a QLabel guesses the format, and a name containing markup would be rendered
    // instead of shown as typed.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(false);
    l->setMinimumWidth(40);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

} // namespace habilidades_page::pecas

UltimoCatalogoDeHabilidades& HabilidadesPage::ultimoCatalogo() {
    // Allocated once and not destroyed, so the pointer that servicosDoSistema hands to pages stays
    // valid until the process ends, whatever the order in which statics are torn down.
    static UltimoCatalogoDeHabilidades* u = new UltimoCatalogoDeHabilidades;
    return *u;
}

void HabilidadesPage::instalarRecarregarCasa(std::function<QCoro::Task<>()> recarregar) {
    recarregarCasaDoSistema() = std::move(recarregar);
}

void HabilidadesPage::instalarCanaisDeMensagens(CanaisDeMensagens canais) {
    canaisDeMensagensDoSistema() = std::move(canais);
}

// The returned functions keep a reference to `mcp`, so it must outlive the page and anything else
// that holds these services.
HabilidadesPage::Servicos HabilidadesPage::servicosDoSistema(Mcp& mcp) {
    Servicos s;
    // A client of the account at the sync provider, or none signed in.
    const auto cliente = []() -> QCoro::Task<std::optional<ZuSync>> {
        // The account, profile and key are looked up again on each call, so a sign-in or sign-out
        // while the page is open counts from the next request.
        app_state::ContaDeSync* conta = app_state::contaDeSync();
        const auto perfil = conta ? conta->provedorDaSincronia() : std::nullopt;
        if (!perfil) co_return std::nullopt;
        const QString chave = co_await conta->chaveDoPerfil(perfil->id);
        co_return ZuSync(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
    };
    s.carregarCatalogo = [cliente]() -> QCoro::Task<Json> {
        const std::optional<ZuSync> c = co_await cliente();
        if (!c) throw SemConta();
        co_return co_await c->habilidades();
    };
    s.ligarHabilidade = [cliente](QString id, bool ligar) -> QCoro::Task<Json> {
        const std::optional<ZuSync> c = co_await cliente();
        if (!c) throw SemConta();
        co_return co_await c->ligarHabilidade(std::move(id), ligar);
    };
    s.recarregarFerramentasDaCasa = []() -> QCoro::Task<> {
        // The function is copied into the coroutine frame, so replacing the installed one during
        // the wait does not destroy the one running. With none installed this does nothing.
        if (const auto f = recarregarCasaDoSistema()) co_await f();
    };
    // Writing the snapshot runs detached: the page does not wait for it, and its outcome does not
    // reach the page.
    s.gravarCatalogo = [](QString texto) {
        assincrono::soltar(CasaLumora::gravarRetrato(u"habilidades"_s, u"catalogo.json"_s, std::move(texto)),
                           u"[habilidades] "_s);
    };
    s.ultimoCatalogo = &ultimoCatalogo();
    const CanaisDeMensagens& canais = canaisDeMensagensDoSistema();
    s.criarCanaisDeMensagens = canais.criarCartao;
    s.conectarMeta = canais.conectarMeta;
    s.desconectarMeta = canais.desconectarMeta;
    s.recarregarContasDasMensagens = canais.recarregarContas;
    // Servers and tool counts are read from `mcp` on each call, so a redraw shows the current
    // registry.
    s.servidoresMcp = [&mcp] { return mcp.externos(); };
    s.ferramentasMcp = [&mcp](const ServidorMcp& x) { return mcp.ferramentasDe(x).size(); };
    s.aoMudarMcp = avisos_do_mcp::doSistema();
    s.cliente = cliente;
    s.abrirNoNavegador = [](const QUrl& url) { return abrir_externo::abrir(url); };
    s.criarListaMcp = [&mcp](HabilidadesPage* pagina) -> QWidget* {
        McpPage::Servicos servicos = McpPage::servicosDoSistema(mcp);
        // The list's callbacks can be called from sheets still open when the page goes away, so
        // they hold a guarded pointer and test it before use.
        QPointer<HabilidadesPage> dona(pagina);
        // A server's sheet lists the MCP tab's skills it serves and opens their sheets.
        servicos.adicionaisDe = [dona](const ServidorMcp& servidor) {
            QList<Json> r;
            if (!dona) return r;
            for (const Json& registro : dona->catalogo())
                if (categoriaDe(registro) == QStringView(kMcp) &&
                    habilidadePertenceAoServidorMcp(registro, servidor))
                    r << registro;
            return r;
        };
        servicos.abrirHabilidade = [dona](QWidget* pai, Json registro) {
            if (!dona) return;
            // The result of this sheet is not read: FichaDaHabilidade builds its toggle button
            // only for the kHabilidade category, and the records listed above belong to kMcp.
            auto* ficha = new FichaDaHabilidade(registro, dona->alternando().isEmpty(), pai);
            ficha->setAttribute(Qt::WA_DeleteOnClose);
            ficha->open();
        };
        McpPage* lista = McpPage::doSistema(std::move(servicos));
        // The tab bar already names this list, so its own title is hidden when it has one.
        if (auto* titulo = lista->findChild<QWidget*>(u"mcp-titulo"_s)) titulo->hide();
        // The signal connected below reports later changes only, so the current text and filter
        // are handed over once here.
        lista->definirBuscaEFiltro(pagina->textoDaBusca(), pagina->filtroDe(QString::fromUtf16(kMcp)));
        // `lista` is the context, so the connection ends with it. Capturing `pagina` directly is
        // fine because it is the sender and exists whenever the signal arrives.
        QObject::connect(pagina, &HabilidadesPage::buscaOuFiltroMudou, lista, [lista, pagina] {
            lista->definirBuscaEFiltro(pagina->textoDaBusca(), pagina->filtroDe(QString::fromUtf16(kMcp)));
        });
        return lista;
    };
    return s;
}

// The page is created without a parent, so it belongs to the caller until placed in a layout or
// given one.
HabilidadesPage* HabilidadesPage::doSistema(int abaInicial) {
    Opcoes o;
    o.abaInicial = abaInicial;
    return new HabilidadesPage(servicosDoSistema(), o);
}

// Builds the header and tabs, the search field and one stack page per category, then shows the
// starting tab and loads. Those last two calls redraw, so _pilha, _colunas and _abas must be
// complete before them.
HabilidadesPage::HabilidadesPage(Servicos servicos, Opcoes opcoes, QWidget* pai)
    : QWidget(pai), _s(std::move(servicos)), _o(std::move(opcoes)) {
    setObjectName(u"habilidades-page"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->setSpacing(0);
    // A fixed category means the page is embedded: no title bar, no tab buttons and a stack of one
    // page.
    const bool embutida = !_o.categoriaFixa.isEmpty();
    if (!embutida) {
        auto* atualizar = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Atualizar"_s));
        atualizar->setObjectName(u"habilidades-atualizar"_s);
        connect(atualizar, &QToolButton::clicked, this, &HabilidadesPage::carregar);
        fora->addWidget(componentes::barraDePagina(nullptr, idioma::t(u"Habilidades"_s), {atualizar}));
        auto* barra = new QWidget;
        barra->setObjectName(u"habilidades-abas"_s);
        auto* linha = new QHBoxLayout(barra);
        linha->setContentsMargins(tema::espaco::g, tema::espaco::xs, tema::espaco::g, tema::espaco::xs);
        linha->setSpacing(tema::espaco::xs);
        // The order is the tab index used throughout: _categoriaDaAba, contagens and the labels in
        // _redesenhar follow it, and all of them must change together.
        const QList<std::pair<QString, QString>> abas = {
            {u"blocos"_s, u"Habilidades"_s}, {u"link"_s, u"Conexões"_s}, {u"hub"_s, u"MCP"_s}};
        for (int i = 0; i < abas.size(); ++i) {
            auto* b = new QPushButton;
            b->setObjectName(u"aba-"_s + QString::number(i));
            b->setCheckable(true);
            // Exclusive among buttons of the same parent, which is why the tabs share `barra`.
            b->setAutoExclusive(true);
            b->setIcon(recursos::iconeDaInterface(abas[i].first, c.naSuperficie));
            b->setProperty("papel", u"aba"_s);
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet(
                u"QPushButton { border: none; border-radius: 14px; padding: 6px 14px; color: %1; }"
                u"QPushButton:checked { background: %2; color: %3; }"_s.arg(
                    tema::css(c.naSuperficieVariante), tema::css(componentes::comAlfa(c.primaria, 0.14)),
                    tema::css(c.naSuperficie)));
            connect(b, &QPushButton::clicked, this, [this, i] { mostrarAba(i); });
            linha->addWidget(b);
            _abas << b;
        }
        linha->addStretch(1);
        fora->addWidget(barra);
        fora->addWidget(componentes::divisor());
    }
    _pilha = new QStackedWidget;
    fora->addWidget(_pilha, 1);
    // The field is made here only when the options bring none. It is kept for the page's whole
    // life and moved between tabs, so esvaziar must spare it.
    if (!_o.busca) {
        _buscaPropria = new QLineEdit(this);
        _buscaPropria->setObjectName(u"habilidades-busca"_s);
        _buscaPropria->setClearButtonEnabled(true);
        _buscaPropria->addAction(recursos::iconeDaInterface(u"buscar"_s, c.naSuperficieVariante),
                                 QLineEdit::LeadingPosition);
    }
    QLineEdit* busca = _o.busca ? _o.busca : _buscaPropria;
    connect(busca, &QLineEdit::textChanged, this, [this] {
        // Emitted before the redraw so that listeners such as the MCP list already follow the new
        // text. textoDaBusca reads the field itself, so both see the same value.
        Q_EMIT buscaOuFiltroMudou();
        _redesenhar();
    });
    const int nAbas = embutida ? 1 : 3;
    for (int i = 0; i < nAbas; ++i) {
        auto* lista = new QVBoxLayout;
        lista->setSpacing(tema::espaco::p);
        if (_categoriaDaAba(i) == QStringView(kMcp) && _s.criarListaMcp) {
            // The servers list scrolls by itself under the tab's summary, search and filters; built
            // once, its rows and catalogue follow the registry and the search themselves.
            auto* aba = new QWidget;
            aba->setObjectName(u"habilidades-aba-"_s + _categoriaDaAba(i));
            QVBoxLayout* coluna = componentes::paginaEm(aba, 980);
            coluna->addLayout(lista);
            // Kept outside `lista`, the part _montarAba empties, so the server list and its scroll
            // position survive redraws.
            _listaMcp = _s.criarListaMcp(this);
            coluna->addWidget(_listaMcp, 1);
            _pilha->addWidget(aba);
        } else {
            QVBoxLayout* coluna = nullptr;
            QScrollArea* rolagem = componentes::paginaRolavel(coluna, 980);
            rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            rolagem->setObjectName(u"habilidades-aba-"_s + _categoriaDaAba(i));
            coluna->addLayout(lista);
            // The official connectors need a client service. Like the MCP list they sit below the
            // rebuilt part and are built once; _montarAba merely shows or hides them.
            if (_categoriaDaAba(i) == QStringView(kConexao) && _s.cliente) {
                _conectoresOficiais =
                    new ConectoresOficiais({_s.cliente, _s.recarregarFerramentasDaCasa, _s.abrirNoNavegador});
                coluna->addWidget(_conectoresOficiais);
            }
            coluna->addStretch(1);
            _pilha->addWidget(rolagem);
        }
        // Same index as the page in _pilha, for _montarAba to find the layout it may empty.
        _colunas << lista;
    }
    // Connected after the pages are added: the first addWidget already changes the current index,
    // from -1 to 0, and would trigger a redraw before the columns were complete.
    connect(_pilha, &QStackedWidget::currentChanged, this, [this] { _redesenhar(); });
    if (_s.aoMudarMcp) _s.aoMudarMcp(this, [this] { _redesenhar(); });
    // An initial tab outside 0 to 2 is brought to the nearest one, so 7 opens MCP.
    mostrarAba(embutida ? 0 : std::clamp(_o.abaInicial, 0, 2));
    carregar();
}

QString HabilidadesPage::_categoriaDaAba(int indice) const {
    // In the embedded page the fixed category answers for any index.
    if (!_o.categoriaFixa.isEmpty()) return _o.categoriaFixa;
    return indice == 1   ? QString::fromUtf16(kConexao)
           : indice == 2 ? QString::fromUtf16(kMcp)
                         : QString::fromUtf16(kHabilidade);
}

int HabilidadesPage::abaAtual() const {
    return _pilha->currentIndex();
}

void HabilidadesPage::mostrarAba(int aba) {
    // Embedded there is one page, so any request becomes 0; _abas is then empty and the button
    // step below is skipped.
    aba = std::clamp(aba, 0, int(_pilha->count()) - 1);
    if (aba < _abas.size()) _abas[aba]->setChecked(true);
    // Changing the index redraws through currentChanged. Setting the index it already has emits
    // nothing, so that case redraws by hand.
    if (_pilha->currentIndex() != aba)
        _pilha->setCurrentIndex(aba);
    else
        _redesenhar();
}

QString HabilidadesPage::textoDaBusca() const {
    const QLineEdit* b = _o.busca ? _o.busca : _buscaPropria;
    return b ? b->text() : QString();
}

void HabilidadesPage::definirFiltro(const QString& categoria, const QString& filtro) {
    // Choosing the current filter again stops here, without signal or redraw.
    if (filtroDe(categoria) == filtro) return;
    _filtros.insert(categoria, filtro);
    Q_EMIT buscaOuFiltroMudou();
    _redesenhar();
}

// Three numbers in tab order: skills on, connected providers, servers on. The search and the
// filters do not affect them.
QList<int> HabilidadesPage::contagens() const {
    int ligadas = 0;
    QList<Json> conexoes;
    for (const Json& r : _catalogo) {
        // Counts switched-on records of every category, not just those listed in the skills tab.
        ligadas += sim(r, "ligada") ? 1 : 0;
        if (categoriaDe(r) == QStringView(kConexao)) conexoes << r;
    }
    int mcps = 0;
    for (const ServidorMcp& x : _s.servidoresMcp ? _s.servidoresMcp() : QList<ServidorMcp>{})
        mcps += x.ligado ? 1 : 0;
    return {ligadas, gruposConectados(conexoes), mcps};
}

void HabilidadesPage::carregar() {
    // Numbers this load. If refresh is pressed twice, the loads are 1 and 2; the answer to 1 then
    // finds _geracao at 2 and is dropped, whichever arrives first.
    const quint64 geracao = ++_geracao;
    _carregando = true;
    _erro.clear();
    // Redrawn before the request starts, so the spinner is on screen during the wait.
    _redesenhar();
    assincrono::soltar(_carregar(geracao), u"[habilidades] "_s);
}

QCoro::Task<> HabilidadesPage::_carregar(quint64 geracao) {
    // The page can be closed while the request is out. After the co_await, members are reached
    // through this pointer, once it was found non-null.
    QPointer<HabilidadesPage> eu(this);
    // A copy in the coroutine frame. The service is itself a lambda coroutine that uses its
    // captures, and the one in _s would be destroyed with the page.
    auto carregarCatalogo = _s.carregarCatalogo;
    std::exception_ptr falha;
    Json resposta;
    try {
        if (!carregarCatalogo) throw SemConta();
        resposta = co_await carregarCatalogo();
    } catch (...) {
        // The failure is kept rather than shown at once, so that a stale load's failure is dropped
        // by the same check as a stale answer.
        falha = std::current_exception();
    }
    // A later load or a switch answered meanwhile: its catalogue is the newer one.
    if (!eu || eu->_geracao != geracao) co_return;
    if (!falha) {
        try {
            // Handling the answer can throw too; that ends up as the same kind of message as a
            // failed request.
            eu->_guardar(resposta);
        } catch (...) {
            falha = std::current_exception();
        }
    }
    // _catalogo is left alone on a failed request, so the records from the last good answer stay
    // listed under the message.
    if (falha) eu->_erro = componentes::fraseDaFalha(falha);
    eu->_carregando = false;
    eu->_redesenhar();
}

// The single entry for a new catalogue, from a load or from a switch. Parsing comes first: if it
// throws, the previous catalogue is still in place and nothing was stored or announced.
void HabilidadesPage::_guardar(const Json& resposta) {
    QList<Json> catalogo = normalizarCatalogoHabilidades(registrosDaResposta(resposta));
    _catalogo = catalogo;
    _erro.clear();
    if (_s.gravarCatalogo) _s.gravarCatalogo(textoDoCatalogo(_catalogo));
    if (_s.ultimoCatalogo) _s.ultimoCatalogo->definir(std::move(catalogo));
    // Emitted last, when the page's copy and the shared one already hold the new records.
    Q_EMIT catalogoMudou();
}

void HabilidadesPage::alternar(const Json& registro, bool ligar) {
    // One change at a time: a request made while another is in flight is ignored, not queued.
    if (!_alternando.isEmpty()) return;
    // Set before the redraw, which then shows a spinner for this id and disables the other
    // switches.
    _alternando = textoDe(registro, "id");
    _redesenhar();
    assincrono::soltar(_alternar(registro, ligar), u"[habilidades] "_s);
}

// `registro` is taken by value because the coroutine goes on after the caller's reference may be
// gone.
QCoro::Task<> HabilidadesPage::_alternar(Json registro, bool ligar) {
    QPointer<HabilidadesPage> eu(this);
    const QString id = textoDe(registro, "id");
    // Both services are copied out of _s for the same reason as in _carregar: they must survive
    // the page while they run.
    auto ligarHabilidade = _s.ligarHabilidade;
    auto recarregar = _s.recarregarFerramentasDaCasa;
    QString aviso;
    bool ligou = false;
    try {
        if (!ligarHabilidade) throw SemConta();
        const Json resposta = co_await ligarHabilidade(id, ligar);
        if (!eu) co_return;
        // The switch's answer is the newest catalogue: a refresh still under way is dropped.
        ++eu->_geracao;
        // The refresh made stale above returns without touching this flag, so it is cleared here
        // or the spinner would stay.
        eu->_carregando = false;
        eu->_guardar(resposta);
        // From here on the account has accepted the change. A later failure concerns the tool
        // reload alone and gets the other message.
        ligou = true;
        // Shows the new state right away, while _alternando still blocks further switching until
        // the tools have been reloaded.
        eu->_redesenhar();
        if (recarregar) co_await recarregar();
    } catch (...) {
        aviso = ligou
                    ? idioma::t(u"A habilidade mudou, mas as ferramentas da IA não foram atualizadas agora. "
                                u"Elas se atualizam na próxima conversa."_s)
                    : componentes::fraseDaFalha(std::current_exception());
    }
    // Checked again because the tool reload is a second wait in which the page can close.
    if (!eu) co_return;
    if (!aviso.isEmpty()) AvisoNoTopo::avisarNoTopo(eu.data(), aviso);
    // Reached on success and on failure. After a failed request the redraw builds the switch from
    // the unchanged catalogue, which puts it back to its earlier position.
    eu->_alternando.clear();
    eu->_redesenhar();
}

// Refreshes all tab labels but rebuilds the visible tab alone; another tab is rebuilt when it is
// shown, through currentChanged.
void HabilidadesPage::_redesenhar() {
    const QList<int> n = contagens();
    static const char16_t* const rotulos[] = {u"Habilidades", u"Conexões", u"MCP"};
    for (int i = 0; i < _abas.size(); ++i) {
        const QString rotulo = i == 2 ? u"MCP"_s : idioma::t(QString::fromUtf16(rotulos[i]));
        // `n` follows the tab order, so the label reads "Conexões  2" and the accessible name
        // "Conexões: 2".
        _abas[i]->setText(rotulo + u"  "_s + QString::number(n[i]));
        _abas[i]->setAccessibleName(rotulo + u": "_s + QString::number(n[i]));
    }
    _montarAba(_pilha->currentIndex());
}

// Three figures for a category. _montarAba passes the records before search and filter, so the
// numbers stay put while someone types.
QWidget* HabilidadesPage::_resumo(const QString& categoria, const QList<Json>& registros) const {
    const tema::Cores& c = tema::atual().cores();
    QList<std::tuple<QString, int, QString>> figuras;
    if (categoria == QStringView(kConexao)) {
        int ativas = 0;
        for (const Json& r : registros)
            ativas += sim(r, "ligada") ? 1 : 0;
        // With two Google items, one of them connected, and an unconnected GitHub item, this shows
        // 1 connected out of 2 accounts; the third figure counts items that are on.
        figuras = {{u"link"_s, gruposConectados(registros), u"Conectado"_s},
                   {u"conta"_s, int(porProvedor(registros).size()), u"Contas"_s},
                   {u"check"_s, ativas, u"Ativas"_s}};
    } else if (categoria == QStringView(kMcp)) {
        const QList<ServidorMcp> servidores = _s.servidoresMcp ? _s.servidoresMcp() : QList<ServidorMcp>{};
        int ligados = 0;
        qsizetype ferramentas = 0;
        for (const ServidorMcp& x : servidores) {
            // Servers that are off add no tools, yet they count in the total of servers below.
            if (!x.ligado) continue;
            ++ligados;
            ferramentas += _s.ferramentasMcp ? _s.ferramentasMcp(x) : 0;
        }
        figuras = {{u"servidor"_s, int(servidores.size()), u"Servidores"_s},
                   {u"check"_s, ligados, u"Ativas"_s},
                   {u"ferramenta"_s, int(ferramentas), u"ferramentas"_s}};
    } else {
        int ativas = 0, disponiveis = 0;
        // The two counts overlap: a record that is both on and available adds to each, so they
        // need not sum to the total.
        for (const Json& r : registros) {
            ativas += sim(r, "ligada") ? 1 : 0;
            disponiveis += sim(r, "disponivel") ? 1 : 0;
        }
        figuras = {{u"check"_s, ativas, u"Ativas"_s},
                   {u"blocos"_s, disponiveis, u"Disponíveis"_s},
                   {u"lista"_s, int(registros.size()), u"Total"_s}};
    }
    auto* w = new QWidget;
    w->setObjectName(u"resumo-"_s + categoria);
    auto* fluxo = new LayoutDeFluxo(tema::espaco::g, tema::espaco::xs, Qt::AlignLeft, w);
    for (const auto& [icone, numero, rotulo] : figuras) {
        auto* f = new QWidget;
        auto* l = new QHBoxLayout(f);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(tema::espaco::xs);
        l->addWidget(componentes::iconeFixo(icone, c.naSuperficieVariante, 16));
        QLabel* numeroL =
            componentes::textoSimples(QString::number(numero), tema::Papel::corpo, c.naSuperficie, true);
        numeroL->setObjectName(u"figura"_s);
        l->addWidget(numeroL);
        l->addWidget(
            componentes::textoSimples(idioma::t(rotulo), tema::Papel::corpo, c.naSuperficieVariante));
        fluxo->addWidget(f);
    }
    return w;
}

QWidget* HabilidadesPage::_filtrosDaAba(const QString& categoria) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(u"filtros-"_s + categoria);
    auto* linha = new QHBoxLayout(w);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(tema::espaco::xs);
    // Each category remembers its own filter, so switching tabs does not carry a choice over.
    const QString atual = filtroDe(categoria);
    for (const auto& [chave, rotulo] : filtrosDe(categoria)) {
        auto* b = new QPushButton(idioma::t(rotulo));
        b->setObjectName(u"filtro-"_s + chave);
        b->setCheckable(true);
        b->setChecked(chave == atual);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            u"QPushButton { border: 1px solid %1; border-radius: 13px; padding: 4px 12px; color: %2; }"
            u"QPushButton:checked { background: %3; border-color: %4; color: %5; }"_s.arg(
                tema::css(c.contorno), tema::css(c.naSuperficieVariante),
                tema::css(componentes::comAlfa(c.primaria, 0.14)), tema::css(c.primaria),
                tema::css(c.naSuperficie)));
        connect(b, &QPushButton::clicked, this, [this, categoria, chave] {
            const QString k = chave;
            // Applying the filter redraws the tab and takes this very button off the screen. The
            // zero timer delays that until the click has been fully handled; it works on copies of
            // the key and category, since the button's own lambda may be gone by then.
            QTimer::singleShot(0, this, [this, categoria, k] { definirFiltro(categoria, k); });
        });
        linha->addWidget(b);
    }
    linha->addStretch(1);
    return w;
}

// Empties the tab's column and rebuilds it from top to bottom: summary, search, filters, then a
// spinner or a message, then the rows. It reads the page's state without changing the catalogue,
// so it can be called as often as needed.
void HabilidadesPage::_montarAba(int indice) {
    // Also covers -1, the index of a stack without pages.
    if (indice < 0 || indice >= _colunas.size()) return;
    QVBoxLayout* lista = _colunas[indice];
    esvaziar(lista, _buscaPropria);
    const tema::Cores& c = tema::atual().cores();
    const QString categoria = _categoriaDaAba(indice);
    const bool embutida = !_o.categoriaFixa.isEmpty();
    const QString busca = textoDaBusca();
    QList<Json> daCategoria;
    for (const Json& r : _catalogo)
        if (categoriaDe(r) == categoria) daCategoria << r;
    // Two lists on purpose: the summary uses the whole category, the rows use what passes search
    // and filter. The filter is skipped for MCP, whose own list receives it and applies it to
    // servers.
    QList<Json> mostrados;
    for (const Json& r : daCategoria)
        if (corresponde(busca, textoDeBusca(r)) &&
            (categoria == QStringView(kMcp) || passaFiltro(filtroDe(categoria), r)))
            mostrados << r;
    if (!embutida) lista->addWidget(_resumo(categoria, daCategoria));
    if (_buscaPropria) {
        // One search field for the three tabs, moved to the one in view.
        _buscaPropria->setPlaceholderText(
            categoria == QStringView(kConexao) ? idioma::t(u"Buscar conexão ou conta"_s)
            : categoria == QStringView(kMcp)   ? idioma::t(u"Buscar servidor ou ferramenta MCP"_s)
                                               : idioma::t(u"Buscar habilidade"_s));
        lista->addWidget(_buscaPropria);
        // Changing a widget's parent hides it, so after moving to another tab the field has to be
        // shown again.
        _buscaPropria->show();
    }
    // The embedded skills view has no filter buttons, as it splits the records into sections by
    // state.
    if (!(embutida && categoria == QStringView(kHabilidade))) lista->addWidget(_filtrosDaAba(categoria));
    if (categoria == QStringView(kConexao) && _conectoresOficiais)
        _conectoresOficiais->setVisible(busca.trimmed().isEmpty());
    // The MCP list loads its own servers and store: the skills' load holds nothing of it.
    if (_carregando && categoria != QStringView(kMcp)) {
        QWidget* g = componentes::girador(22, 2.5);
        g->setObjectName(u"habilidades-carregando"_s);
        g->setAccessibleName(idioma::t(u"Carregando"_s));
        lista->addWidget(g, 0, Qt::AlignHCenter);
        // Older records are not listed during a load; the summary, search field and filters above
        // stay usable.
        return;
    }
    QString aviso;
    // A load failure takes precedence over the empty-list message.
    if (!_erro.isEmpty())
        aviso = _erro;
    else if (mostrados.isEmpty() && categoria == QStringView(kHabilidade))
        aviso = idioma::t(u"Nada por aqui ainda."_s);
    else if (mostrados.isEmpty() && categoria == QStringView(kConexao))
        aviso = idioma::t(u"Nada por aqui ainda."_s);
    // There is no return after the message: with an error and an earlier catalogue, the rows still
    // follow it.
    if (!aviso.isEmpty()) {
        QLabel* l = componentes::textoSimples(aviso, tema::Papel::corpo, c.naSuperficieVariante);
        l->setObjectName(u"habilidades-aviso"_s);
        l->setAlignment(Qt::AlignHCenter);
        l->setWordWrap(true);
        lista->addSpacing(tema::espaco::g);
        lista->addWidget(l);
    }
    if (categoria == QStringView(kHabilidade)) {
        if (!embutida) {
            for (const Json& r : mostrados)
                lista->addWidget(_linhaDeHabilidade(r));
            return;
        }
        // Embedded: the cards by section, the active ones first.
        const QList<std::tuple<QString, std::function<bool(const Json&)>>> secoes = {
            {u"Ativas"_s,
             [](const Json& r) { return estadoDe(r) == EstadoDaHabilidade::integrada || sim(r, "ligada"); }},
            {u"Disponíveis"_s, [](const Json& r) { return estadoDe(r) == EstadoDaHabilidade::disponivel; }},
            {u"Indisponíveis nesta conta"_s,
             [](const Json& r) { return estadoDe(r) == EstadoDaHabilidade::indisponivel; }}};
        for (const auto& [titulo, pertence] : secoes) {
            QList<Json> daSecao;
            for (const Json& r : mostrados)
                if (pertence(r)) daSecao << r;
            // Sections without records get no heading, so an empty result shows the message above
            // alone.
            if (daSecao.isEmpty()) continue;
            QLabel* t =
                componentes::textoSimples(idioma::t(titulo) + u" · "_s + QString::number(daSecao.size()),
                                          tema::Papel::tituloDeLista, c.naSuperficie, true);
            lista->addWidget(t);
            auto* grade = new QWidget;
            auto* fluxo = new LayoutDeFluxo(18, tema::espaco::p, Qt::AlignLeft, grade);
            for (const Json& r : daSecao)
                fluxo->addWidget(_cartaoDeHabilidade(r));
            lista->addWidget(grade);
        }
        return;
    }
    if (categoria == QStringView(kConexao)) {
        // Grouped after filtering, so a provider's row holds the matching items and a provider
        // without any is left out.
        for (const GrupoDeConexao& grupo : porProvedor(mostrados))
            lista->addWidget(_linhaDeConexao(grupo));
        // The messaging card has no catalogue record, so the search is tested against fixed words:
        // typing "Instagram" keeps it. Its maker may return null, and then nothing is added.
        if (_s.criarCanaisDeMensagens &&
            (corresponde(busca, u"Mensagens Facebook Instagram WhatsApp"_s) || busca.isEmpty()))
            if (QWidget* canais = _s.criarCanaisDeMensagens()) lista->addWidget(canais);
    }
}

// A skill as a full-width row: a tap opens its sheet, and the right end holds a badge, a switch or
// an information icon, depending on the state.
QWidget* HabilidadesPage::_linhaDeHabilidade(const Json& r) {
    const tema::Cores& c = tema::atual().cores();
    const QString id = textoDe(r, "id");
    // The record is captured by value, since _catalogo may be replaced while the row is on screen.
    auto* linha = new Tocavel([this, r] { assincrono::soltar(fichaDaHabilidade(r), u"[habilidades] "_s); });
    linha->setObjectName(u"habilidade-linha-"_s + id);
    linha->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    h->setSpacing(tema::espaco::m);
    // The spinner takes the tile's place for the skill being changed; its switch stays visible but
    // disabled.
    if (id == _alternando) {
        QWidget* g = componentes::girador(18, 2);
        g->setObjectName(u"habilidade-alternando"_s);
        h->addWidget(g);
    } else {
        h->addWidget(ladrilho(iconeDe(r), sim(r, "ligada") ? c.primaria : c.naSuperficieVariante));
    }
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addWidget(rotuloDeUmaLinha(textoDe(r, "nome"), tema::Papel::tituloDeLista, c.naSuperficie));
    textos->addWidget(
        rotuloDeUmaLinha(textoDe(r, "descricao"), tema::Papel::subtituloDeLista, c.naSuperficieVariante));
    h->addLayout(textos, 1);
    const EstadoDaHabilidade e = estadoDe(r);
    // Tested before "disponivel" so that an integrated skill gets a badge and no switch, even when
    // it is marked available.
    if (e == EstadoDaHabilidade::integrada) {
        QLabel* v = componentes::iconeFixo(u"verificado"_s, c.primaria, 20);
        v->setObjectName(u"habilidade-integrada"_s);
        v->setToolTip(idioma::t(u"Disponível com a permissão de arquivos"_s));
        h->addWidget(v);
    } else if (sim(r, "disponivel")) {
        auto* chave = new Interruptor;
        chave->setObjectName(u"habilidade-chave-"_s + id);
        chave->setCheckable(true);
        chave->setChecked(sim(r, "ligada"));
        chave->setEnabled(_alternando.isEmpty());
        chave->setAccessibleName(textoDe(r, "nome"));
        // `clicked` carries the state the person has just chosen, and setting the switch from code
        // does not emit it.
        connect(chave, &QAbstractButton::clicked, this, [this, r](bool ligar) { alternar(r, ligar); });
        h->addWidget(chave);
    } else {
        QLabel* i = componentes::iconeFixo(u"info"_s, c.naSuperficieVariante, 20);
        i->setObjectName(u"habilidade-motivo"_s);
        const QString motivo = textoDe(r, "motivo");
        // The account's reason is shown when it gave one, otherwise a general sentence.
        i->setToolTip(componentes::dicaLiteral(motivo.isEmpty() ? idioma::t(u"Indisponível nesta conta"_s)
                                                                : idioma::t(motivo)));
        h->addWidget(i);
    }
    return linha;
}

// A skill as a fixed-size card for the embedded view. Tapping it opens the same sheet as a row
// does.
QWidget* HabilidadesPage::_cartaoDeHabilidade(const Json& r) {
    const tema::Cores& c = tema::atual().cores();
    const QString id = textoDe(r, "id");
    const EstadoDaHabilidade e = estadoDe(r);
    auto* cartao = new Tocavel([this, r] { assincrono::soltar(fichaDaHabilidade(r), u"[habilidades] "_s); });
    cartao->setObjectName(u"habilidade-cartao-"_s + id);
    cartao->setProperty("papel", u"cartao"_s);
    cartao->setMinimumHeight(64);
    cartao->setFixedWidth(300);
    // The state is shown by icon and colour, so it is added here in words for screen readers.
    cartao->setAccessibleName(textoDe(r, "nome") + u", "_s + idioma::t(rotuloDoEstado(e)));
    auto* h = new QHBoxLayout(cartao);
    h->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    const bool apagado = e == EstadoDaHabilidade::indisponivel;
    h->addWidget(ladrilho(iconeDe(r), apagado ? c.naSuperficieVariante : c.primaria));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addWidget(rotuloDeUmaLinha(textoDe(r, "nome"), tema::Papel::tituloDeLista, c.naSuperficie));
    if (const QString d = textoDe(r, "descricao"); !d.isEmpty())
        textos->addWidget(rotuloDeUmaLinha(d, tema::Papel::subtituloDeLista, c.naSuperficieVariante));
    h->addLayout(textos, 1);
    // Tested first: while this skill is changing, the spinner replaces its badge or button.
    if (id == _alternando) {
        h->addWidget(componentes::girador(18, 2));
    } else if (e == EstadoDaHabilidade::integrada) {
        QLabel* v = componentes::iconeFixo(u"verificado"_s, c.primaria, 20);
        v->setToolTip(idioma::t(u"Disponível com a permissão de arquivos"_s));
        h->addWidget(v);
    } else if (e == EstadoDaHabilidade::ligada) {
        QLabel* v = componentes::iconeFixo(u"check"_s, c.primaria, 20);
        v->setObjectName(u"habilidade-ativa-"_s + id);
        v->setToolTip(idioma::t(u"Ativa"_s));
        h->addWidget(v);
    } else if (e == EstadoDaHabilidade::disponivel) {
        QToolButton* ligar = componentes::botaoDeIcone(
            u"adicionar"_s, componentes::dicaLiteral(idioma::t(u"Ligar"_s) + u' ' + textoDe(r, "nome")));
        ligar->setObjectName(u"habilidade-ligar-"_s + id);
        ligar->setEnabled(_alternando.isEmpty());
        // The card's button can only turn a skill on. Turning it off goes through the sheet, which
        // offers the opposite of the current state.
        connect(ligar, &QToolButton::clicked, this, [this, r] { alternar(r, true); });
        h->addWidget(ligar);
    } else {
        QLabel* i = componentes::iconeFixo(u"info"_s, c.naSuperficieVariante, 20);
        const QString motivo = textoDe(r, "motivo");
        i->setToolTip(componentes::dicaLiteral(motivo.isEmpty() ? idioma::t(u"Indisponível nesta conta"_s)
                                                                : idioma::t(motivo)));
        h->addWidget(i);
    }
    return cartao;
}

// Opens the sheet and waits for it to close without blocking the event loop. The change itself is
// made by the page, after the sheet has closed, through the same alternar as the switches.
QCoro::Task<> HabilidadesPage::fichaDaHabilidade(Json registro) {
    QPointer<HabilidadesPage> eu(this);
    // The sheet deletes itself on closing, hence the guarded pointer that is tested after the
    // wait.
    QPointer<FichaDaHabilidade> ficha = new FichaDaHabilidade(registro, _alternando.isEmpty(), window());
    ficha->setAttribute(Qt::WA_DeleteOnClose);
    ficha->open();
    co_await qCoro(ficha.data(), &QDialog::finished);
    if (!eu || !ficha || !ficha->pediuAlternar()) co_return;
    // The wanted state is the opposite of the one in the record the sheet was opened with. If
    // another change started meanwhile, alternar ignores this one.
    eu->alternar(registro, !sim(registro, "ligada"));
}

// Built once from the record and not updated while open. The sheet changes nothing itself: it
// records the wish and leaves the request to whoever opened it. `podeAlternar` is likewise the
// value at opening time.
FichaDaHabilidade::FichaDaHabilidade(const Json& r, bool podeAlternar, QWidget* pai) : QDialog(pai) {
    const tema::Cores& c = tema::atual().cores();
    const QString id = textoDe(r, "id");
    setObjectName(u"habilidade-ficha-"_s + id);
    setWindowTitle(textoDe(r, "nome"));
    setModal(true);
    setMinimumWidth(420);
    const bool ok = sim(r, "conectado") || sim(r, "ligada");
    // Connected comes before on: a record with both reads "Conectado".
    const QString status = sim(r, "conectado") ? idioma::t(u"Conectado"_s)
                           : sim(r, "ligada")  ? idioma::t(u"Ativa"_s)
                                               : idioma::t(u"Desligada"_s);
    const QColor cor = ok ? QColor(0xFF15803D) : c.naSuperficieVariante;
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);
    auto* titulo = new QHBoxLayout;
    titulo->addWidget(componentes::iconeFixo(iconeDe(r), QColor(0xFF2563EB), 22));
    QLabel* nome = componentes::rotulo(textoDe(r, "nome"), "tituloDeDialogo");
    nome->setWordWrap(true);
    titulo->addWidget(nome, 1);
    coluna->addLayout(titulo);
    auto* faixa = new QFrame;
    faixa->setObjectName(u"ficha-status"_s);
    // Limited by object name because QLabel is a QFrame too, and a plain QFrame rule would also
    // paint the labels inside the strip.
    faixa->setStyleSheet(u"QFrame#ficha-status { background: %1; border-radius: 8px; }"_s.arg(
        tema::css(componentes::comAlfa(cor, 0.12))));
    auto* fh = new QHBoxLayout(faixa);
    fh->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::m, tema::espaco::xs);
    fh->addWidget(componentes::iconeFixo(ok ? u"check"_s : u"pausaCirculo"_s, cor, 16));
    QLabel* st = componentes::textoSimples(status, tema::Papel::corpo, cor, true);
    st->setObjectName(u"texto"_s);
    fh->addWidget(st, 1);
    coluna->addWidget(faixa);
    QLabel* descricao = componentes::rotulo(textoDe(r, "descricao"));
    descricao->setObjectName(u"ficha-descricao"_s);
    descricao->setWordWrap(true);
    coluna->addWidget(descricao);
    coluna->addWidget(componentes::divisor());
    QLabel* detalhe = componentes::rotulo(idioma::t(detalheDaHabilidade(id)), "secundario");
    detalhe->setObjectName(u"ficha-detalhe"_s);
    detalhe->setWordWrap(true);
    coluna->addWidget(detalhe);
    const Json* capacidades = json::campo(r, "capacidades");
    // An absent, empty or non-list field leaves the whole permissions section out, heading
    // included.
    if (capacidades && capacidades->is_array() && !capacidades->empty()) {
        QLabel* p = componentes::textoSimples(idioma::t(u"Permissões"_s), tema::Papel::tituloDeLista,
                                              c.naSuperficie, true);
        p->setObjectName(u"ficha-permissoes"_s);
        coluna->addWidget(p);
        auto* chips = new QWidget;
        auto* fluxo = new LayoutDeFluxo(tema::espaco::xs, tema::espaco::xs, Qt::AlignLeft, chips);
        for (const Json& x : *capacidades) {
            const QString chave = json::formaDeTexto(x);
            const QString rotulo = rotuloCapacidade(chave);
            // When rotuloCapacidade gives back the key itself, there is no label to translate and
            // the raw key is shown.
            QLabel* chip = componentes::textoSimples(rotulo == chave ? chave : idioma::t(rotulo),
                                                     tema::Papel::legenda, c.naSuperficie);
            chip->setObjectName(u"permissao"_s);
            // Appended to the label's existing style, because setStyleSheet replaces the whole
            // text and would drop what textoSimples had set.
            chip->setStyleSheet(
                chip->styleSheet() +
                u" QLabel { border: 1px solid %1; border-radius: 10px; padding: 2px 8px; }"_s.arg(
                    tema::css(c.contorno)));
            fluxo->addWidget(chip);
        }
        coluna->addWidget(chips);
    }
    if (const QString motivo = textoDe(r, "motivo"); !motivo.isEmpty()) {
        QLabel* m = componentes::textoSimples(idioma::t(motivo), tema::Papel::corpo, c.erro);
        m->setObjectName(u"ficha-motivo"_s);
        m->setWordWrap(true);
        coluna->addWidget(m);
    }
    coluna->addStretch(1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    // The toggle is offered for available records of the kHabilidade category that are not
    // integrated; connections and MCP records get the close button alone.
    if (sim(r, "disponivel") && estadoDe(r) != EstadoDaHabilidade::integrada &&
        categoriaDe(r) == QStringView(kHabilidade)) {
        auto* alternar = componentes::botao(
            sim(r, "ligada") ? idioma::t(u"Desligar"_s) : idioma::t(u"Ligar"_s), "preenchido");
        alternar->setObjectName(u"ficha-alternar-"_s + id);
        alternar->setEnabled(podeAlternar);
        connect(alternar, &QPushButton::clicked, this, [this] {
            // Set before accept, which emits `finished`: fichaDaHabilidade wakes on that signal
            // and reads this flag.
            _pediuAlternar = true;
            accept();
        });
        botoes->addWidget(alternar);
    }
    auto* fechar = componentes::botao(idioma::t(u"Fechar"_s));
    fechar->setObjectName(u"ficha-fechar"_s);
    // Closing this way leaves _pediuAlternar as it was, so the opener takes it as no request.
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    botoes->addWidget(fechar);
    coluna->addLayout(botoes);
}
