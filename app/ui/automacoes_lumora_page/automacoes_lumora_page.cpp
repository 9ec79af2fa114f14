/*
 * Builds one scrolling page with three sections, the scheduled automations, the hooks and the
 * plugins, and carries out what the person does there. Hooks and plugins follow the same round: a
 * card's switch or button starts a coroutine through assincrono::soltar, the coroutine changes the
 * catalogue, and the catalogue's mudou signal rebuilds the cards. Failures come back as text
 * through _mostrar, on the status line of the section concerned. The page can be destroyed while a
 * coroutine waits, so they hold it by QPointer and test it before touching it. The catalogues and
 * the store are held by reference and must outlive the page.
 */
#include "ui/automacoes_lumora_page/automacoes_lumora_page.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/automacoes/automacoes.h"
#include "core/base/assincrono.h"
#include "core/hooks_lumora/hooks_lumora.h"
#include "core/mcp/mcp.h"
#include "core/plugins_lumora/plugins_lumora.h"
#include "core/texto/idioma.h"
#include "llm/perfis_agente.h"
#include "plataforma/recursos.h"
#include "ui/automacoes_lumora_page/automacoes_painel.h"
#include "ui/automacoes_lumora_page/dialogo_de_hook.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/secao_de_estado.h"
#include "ui/base/tema.h"
#include "ui/loja_plugins_page/loja_plugins_page.h"
#include "ui/plugins_acoes/plugins_acoes.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString nomeDaAcaoDoHook(TipoAcaoHookLumora acao) {
    switch (acao) {
    case TipoAcaoHookLumora::notificacao:
        return idioma::t(u"Aviso"_s);
    case TipoAcaoHookLumora::shell:
        return idioma::t(u"Comando"_s);
    case TipoAcaoHookLumora::http:
        return u"HTTP"_s;
    // Kinds without a translated label here fall back to the name nomeDe gives, so a new kind
    // still shows something on its card.
    default:
        return eventos_lumora::nomeDe(acao);
    }
}

QString traduzirRecusaDoHook(const QString& texto) {
    return acoes_de_plugins::traduzirRecusa(texto);
}

} // namespace

AutomacoesLumoraPage::AutomacoesLumoraPage(CatalogoHooksLumora& hooks, CatalogoPluginsLumora& plugins,
                                           LojaPlugins& loja,
                                           std::function<ValidadorPluginLumora::Disponiveis()> disponiveis,
                                           Automacoes& automacoes, std::function<QString()> conversaAtual,
                                           std::function<QString(const QString&)> nomeDaConversa,
                                           QWidget* pai, std::function<QList<EntradaDoMotor>()> motores)
    : QWidget(pai), abrirEditor(&DialogoDeHook::pedir), _hooks(hooks), _plugins(plugins), _loja(loja),
      _disponiveis(std::move(disponiveis)) {
    setObjectName(u"automacoes"_s);
    // Every install, by link, from the store or from a file, goes through the sheet and is
    // counted; its outcome is said on the plugins' status line.
    AcoesDePlugins::Servicos servicosDasAcoes = AcoesDePlugins::servicosDoSistema(plugins, loja, [this] {
        // Asked again at each call, so an install is checked against what the device has at that
        // moment. A page built without the function offers an empty set.
        return _disponiveis ? _disponiveis() : ValidadorPluginLumora::Disponiveis{};
    });
    // Has to be replaced before the services are moved into _acoes below; from then on the install
    // actions report through this page, the last true choosing the plugins' line.
    servicosDasAcoes.avisar = [this](QWidget*, const QString& texto, bool erro) {
        _mostrar(texto, erro, true);
    };
    _acoes = std::make_unique<AcoesDePlugins>(std::move(servicosDasAcoes));
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fora->addWidget(rolagem);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Automações"_s), "tituloDePagina"));
    coluna->addSpacing(tema::espaco::p);

    // The scheduled prompts of every conversation; new ones go to the open conversation.
    _painel = new AutomacoesPainel(automacoes, std::move(conversaAtual), std::move(nomeDaConversa), true,
                                   nullptr, std::move(motores));
    coluna->addWidget(_painel);
    coluna->addSpacing(tema::espaco::g);
    coluna->addWidget(componentes::divisor());
    coluna->addSpacing(tema::espaco::p);

    auto* novo = componentes::botao(idioma::t(u"Novo"_s), "tonal");
    novo->setObjectName(u"novo-hook"_s);
    novo->setIcon(recursos::iconeDaInterface(u"adicionar"_s, tema::atual().cores().primaria));
    coluna->addLayout(componentes::cabecaDeSecao(
        idioma::t(u"Hooks"_s),
        idioma::t(u"Reagem a eventos do trabalho: ferramenta, checkpoint, tarefa e cancelamento."_s), novo));

    // The status line and the list layout are kept in members because _mostrar and the rebuilds
    // write to them long after construction. Both must be set before the first _montarLista.
    const secao_de_estado::Secao secaoDosHooks =
        secao_de_estado::montar(coluna, u"estado"_s, u"lista-de-hooks"_s, tema::espaco::p);
    _estado = secaoDosHooks.estado;
    _lista = secaoDosHooks.lista;

    // Plugins: the installed ones, one by address, the store's list.
    coluna->addSpacing(tema::espaco::g);
    coluna->addWidget(componentes::divisor());
    coluna->addSpacing(tema::espaco::p);
    auto* deArquivo = componentes::botaoDeIcone(u"arquivo"_s, idioma::t(u"Instalar de um arquivo"_s));
    deArquivo->setObjectName(u"instalar-de-arquivo"_s);
    // "Loja" opens the store's own page; coming back redraws the installed list.
    auto* verLoja = componentes::botao(idioma::t(u"Loja"_s), "preenchido");
    verLoja->setObjectName(u"ver-loja"_s);
    verLoja->setIcon(recursos::iconeDaInterface(u"blocos"_s, tema::atual().cores().naPrimaria));
    auto* acoesDosPlugins = new QWidget;
    auto* linhaDasAcoes = new QHBoxLayout(acoesDosPlugins);
    linhaDasAcoes->setContentsMargins(0, 0, 0, 0);
    linhaDasAcoes->setSpacing(tema::espaco::p);
    linhaDasAcoes->addWidget(verLoja);
    linhaDasAcoes->addWidget(deArquivo);
    coluna->addLayout(componentes::cabecaDeSecao(
        idioma::t(u"Plugins"_s),
        idioma::t(
            u"Um plugin só agrupa o que já existe. Ele nasce desligado e nada é copiado ou renomeado."_s),
        acoesDosPlugins));
    const secao_de_estado::Secao secaoDosPlugins =
        secao_de_estado::montar(coluna, u"estado-dos-plugins"_s, u"lista-de-plugins"_s, tema::espaco::p);
    _estadoDosPlugins = secaoDosPlugins.estado;
    _listaDePlugins = secaoDosPlugins.lista;

    auto* linhaDoLink = new QHBoxLayout;
    _link = new QLineEdit;
    _link->setObjectName(u"link-do-manifesto"_s);
    _link->setPlaceholderText(idioma::t(u"Endereço https do manifesto"_s));
    linhaDoLink->addWidget(_link, 1);
    auto* instalar = componentes::botao(idioma::t(u"Instalar por link"_s));
    instalar->setObjectName(u"instalar-por-link"_s);
    linhaDoLink->addWidget(instalar);
    coluna->addLayout(linhaDoLink);

    coluna->addStretch();

    // The connections come after the widgets and lists exist, since the slots use them with no
    // null test.
    connect(novo, &QPushButton::clicked, this, &AutomacoesLumoraPage::novoHook);
    connect(instalar, &QPushButton::clicked, this, &AutomacoesLumoraPage::instalarPorLink);
    connect(deArquivo, &QToolButton::clicked, this, &AutomacoesLumoraPage::instalarDeArquivo);
    connect(_link, &QLineEdit::returnPressed, this, &AutomacoesLumoraPage::instalarPorLink);
    connect(verLoja, &QPushButton::clicked, this, &AutomacoesLumoraPage::abrirLoja);
    // The signal tells only of later changes, so the two direct calls below draw what the
    // catalogues already hold.
    connect(&_hooks, &CatalogoHooksLumora::mudou, this, &AutomacoesLumoraPage::_montarLista);
    connect(&_plugins, &CatalogoPluginsLumora::mudou, this, &AutomacoesLumoraPage::_montarPlugins);
    _montarLista();
    _montarPlugins();
}

// Defaulted here and not in the header, where AcoesDePlugins is only declared: the unique_ptr
// needs the full type to delete it.
AutomacoesLumoraPage::~AutomacoesLumoraPage() = default;

AutomacoesLumoraPage::PecasDoSistema AutomacoesLumoraPage::pecasDoSistema() {
    CatalogoHooksLumora& hooks = servicos::hooksLumora();
    // The function holds pointers to the process's services and builds its answer at each call, so
    // a server or profile added after the page opened is counted too.
    return {hooks, servicos::pluginsLumora(), servicos::lojaPlugins(),
            [hooks = &hooks, mcp = &servicos::mcp(), perfis = &servicos::perfisAgente()] {
                ValidadorPluginLumora::Disponiveis d;
                // The skill kind is entered with an empty set: it is present among the kinds, with
                // no id on offer.
                d[TipoComponentePlugin::habilidade] = {};
                // Servers go in by slug, whereas the agent profiles below go in by id.
                for (const ServidorMcp& s : mcp->servidores())
                    d[TipoComponentePlugin::mcp].insert(s.slug());
                for (const PerfilAgente& p : perfis->todos())
                    d[TipoComponentePlugin::agente].insert(p.id);
                d[TipoComponentePlugin::hook] = hooks->idsDisponiveis();
                return d;
            }};
}

AutomacoesLumoraPage* AutomacoesLumoraPage::doSistema(const ConversaAberta& aberta,
                                                      const ListaDeConversas& lista,
                                                      const Provedores& provedores) {
    const PecasDoSistema pecas = pecasDoSistema();
    // The three arguments are kept by address in the page's functions, so they must live as long
    // as the page. It is made with no parent: the caller has to place it in a window or delete it.
    return new AutomacoesLumoraPage(
        pecas.hooks, pecas.plugins, pecas.loja, pecas.disponiveis, servicos::automacoes(),
        [aberta = &aberta] { return aberta->idAberto().value_or(QString()); },
        [lista = &lista](const QString& id) {
            // Looked up at each call, so a renamed conversation gives its new title. An id that is
            // not in the list gives an empty string.
            for (const Conversation& c : lista->conversas())
                if (c.id == id) return c.title;
            return QString();
        },
        nullptr, motoresDoSistema(provedores));
}

std::function<QList<EntradaDoMotor>()> AutomacoesLumoraPage::motoresDoSistema(const Provedores& provedores,
                                                                               const PerfisAgente& perfis) {
    // Reads providers and profiles when the menu is asked for, not when the function is made. The
    // profiles are captured as agentes because the name perfis is used inside for the list of id
    // and name pairs.
    return [provedores = &provedores, agentes = &perfis] {
        QList<std::pair<QString, QString>> perfis;
        for (const PerfilAgente& p : agentes->todos())
            perfis.append({p.id, p.nome});
        return dialogo_de_automacao::entradasDoMotor(provedores->provedores(), perfis);
    };
}

QString AutomacoesLumoraPage::textoDoEstado() const {
    // The last text shown in either section; clearing a status line does not empty it.
    return _ultimoEstado;
}

// A plugin failure, _mostrar(texto, true, true), clears the hooks' line and shows on the plugins'
// line; with dosPlugins left out it is the other way round.
void AutomacoesLumoraPage::_mostrar(const QString& texto, bool erro, bool dosPlugins) {
    // The outcome shows under its own section; the other section's line is cleared.
    (dosPlugins ? _estado : _estadoDosPlugins)->limpar();
    _ultimoEstado = texto;
    (dosPlugins ? _estadoDosPlugins : _estado)->mostrar(texto, erro);
}

void AutomacoesLumoraPage::novoHook() {
    // abrirEditor is a public, replaceable function; with none set there is nothing to open. An
    // empty result from it means no hook was given, and nothing is saved.
    if (!abrirEditor) return;
    std::optional<HookLumora> hook = abrirEditor(this);
    if (!hook) return;
    QPointer<AutomacoesLumoraPage> eu(this);
    // The coroutine is a lambda with no captures that gets its values as parameters. Parameters
    // are copied into the coroutine's frame, whereas captures live in the lambda object, which is
    // gone by the end of this statement, while the save may still be waiting. The other coroutines
    // on this page that outlast their caller follow the same form.
    assincrono::soltar(
        [](QPointer<AutomacoesLumoraPage> eu, CatalogoHooksLumora* hooks, HookLumora h) -> QCoro::Task<> {
            QString texto;
            bool erro = false;
            try {
                // The id in the message comes from the hook salvar returns, because h has been
                // moved away by then.
                const HookLumora salvo = co_await hooks->salvar(std::move(h));
                texto = idioma::t(u"Hook criado (desligado)"_s) + u": "_s + salvo.id;
            } catch (...) {
                // The message has to be taken inside the handler: outside it
                // std::current_exception() gives null.
                texto = traduzirRecusaDoHook(hooks_lumora::mensagemDoErro(std::current_exception()));
                erro = true;
            }
            // The page may have been closed during the save. The hook is kept either way, since
            // the coroutine reached the catalogue by its own pointer; only the message is lost.
            if (eu) eu->_mostrar(texto, erro);
        }(eu, &_hooks, std::move(*hook)),
        u"[hooks] "_s);
}

void AutomacoesLumoraPage::_montarLista() {
    // takeAt gives null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = _lista->takeAt(0)) {
        // Hidden at once, deleted later: the switch being toggled may live in one of them.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the item over to the caller, and deleting it does not delete its widget;
        // that is why the two are disposed of apart.
        delete item;
    }
    if (_hooks.itens().isEmpty()) {
        auto* vazio = componentes::rotulo(idioma::t(u"Nenhum hook ainda."_s), "secundario");
        vazio->setObjectName(u"sem-hooks"_s);
        _lista->addWidget(vazio);
        return;
    }
    // Cards are made anew on each rebuild and nothing is carried over from the old ones, so what
    // must survive has to be in the catalogue.
    for (const HookLumora& h : _hooks.itens()) {
        auto* cartao = new QFrame;
        cartao->setObjectName(u"hook-"_s + h.id);
        cartao->setProperty("papel", u"cartao"_s);
        auto* linha = new QHBoxLayout(cartao);
        linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
        linha->setSpacing(tema::espaco::m);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(tema::espaco::xxs);
        // Ids and settings come from the file, which a person may have edited: plain text.
        QLabel* id = componentes::rotuloDeTexto(h.id);
        id->setFont(tema::atual().fonte(tema::Papel::tituloDeLista));
        textos->addWidget(id);
        QStringList eventos;
        for (TipoEventoLumora t : h.eventos)
            eventos << DialogoDeHook::rotuloDoEvento(t);
        // Reads as the action, a dot and the events separated by commas, for example "Comando · A,
        // B" for a shell hook with events A and B.
        QLabel* resumo =
            componentes::rotulo(nomeDaAcaoDoHook(h.acao) + u" · "_s + eventos.join(u", "_s), "secundario");
        resumo->setWordWrap(true);
        textos->addWidget(resumo);
        linha->addLayout(textos, 1);
        auto* interruptor = new Interruptor;
        interruptor->setObjectName(u"ligado"_s);
        // Set before toggled is connected below; the other way round, drawing an enabled hook
        // would already ask the catalogue to enable it.
        interruptor->setChecked(h.habilitado);
        interruptor->setToolTip(h.habilitado ? idioma::t(u"Ligado"_s) : idioma::t(u"Desligado"_s));
        linha->addWidget(interruptor, 0, Qt::AlignVCenter);
        auto* remover = componentes::botaoDeIcone(u"lixeira"_s, idioma::t(u"Remover"_s));
        remover->setObjectName(u"remover"_s);
        linha->addWidget(remover, 0, Qt::AlignVCenter);
        _lista->addWidget(cartao);

        // Copied because h belongs to the loop, while the lambdas below run at some later click.
        const QString hookId = h.id;
        QPointer<AutomacoesLumoraPage> eu(this);
        // The catalogue's pointer travels beside the page's, so the change goes on when the page
        // is closed meanwhile; only the failure message needs the page.
        connect(interruptor, &QAbstractButton::toggled, this, [eu, hookId, hooks = &_hooks](bool ligado) {
            assincrono::soltar(
                [](QPointer<AutomacoesLumoraPage> eu, CatalogoHooksLumora* hooks, QString id,
                   bool ligado) -> QCoro::Task<> {
                    try {
                        co_await hooks->definirHabilitado(id, ligado);
                    } catch (...) {
                        const QString texto =
                            traduzirRecusaDoHook(hooks_lumora::mensagemDoErro(std::current_exception()));
                        if (eu) eu->_mostrar(texto, true);
                    }
                }(eu, hooks, hookId, ligado),
                u"[hooks] "_s);
        });
        // Removal starts at the click, with no question asked by this page. The card is not taken
        // out here: that is left to the rebuild tied to the catalogue's mudou.
        connect(remover, &QAbstractButton::clicked, this, [eu, hookId, hooks = &_hooks] {
            assincrono::soltar(
                [](QPointer<AutomacoesLumoraPage> eu, CatalogoHooksLumora* hooks,
                   QString id) -> QCoro::Task<> {
                    try {
                        co_await hooks->remover(id);
                    } catch (...) {
                        const QString texto =
                            traduzirRecusaDoHook(hooks_lumora::mensagemDoErro(std::current_exception()));
                        if (eu) eu->_mostrar(texto, true);
                    }
                }(eu, hooks, hookId),
                u"[hooks] "_s);
        });
    }
}

namespace {

// Empties a list whose rows may hold the button being pressed: hidden now, deleted later.
void esvaziar(QVBoxLayout* lista) {
    while (QLayoutItem* item = lista->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // The item no longer belongs to the layout, and its widget is already on its own way out,
        // so both are freed once.
        delete item;
    }
}

// A plugin's card: its name and "version · author" (both from outside: plain text).
QFrame* cartaoDePlugin(const ManifestoPluginLumora& m, const QString& nomeDoObjeto) {
    auto* cartao = new QFrame;
    cartao->setObjectName(nomeDoObjeto);
    cartao->setProperty("papel", u"cartao"_s);
    // Must stay a QHBoxLayout: _montarPlugins casts the card's layout back to it without a check
    // and appends the switch and the remove button after the texts.
    auto* linha = new QHBoxLayout(cartao);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    linha->setSpacing(tema::espaco::m);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    // A manifest with no name is shown by its id, so the card never lacks a title for that reason.
    QLabel* nome = componentes::rotuloDeTexto(m.nome.isEmpty() ? m.id : m.nome);
    nome->setFont(tema::atual().fonte(tema::Papel::tituloDeLista));
    textos->addWidget(nome);
    QLabel* detalhe = componentes::rotulo(m.versao + u" · "_s + m.autor, "secundario");
    detalhe->setWordWrap(true);
    textos->addWidget(detalhe);
    // Left out when empty, which spares the card a blank line.
    if (!m.descricao.isEmpty()) {
        QLabel* descricao = componentes::rotulo(m.descricao, "secundario");
        descricao->setWordWrap(true);
        textos->addWidget(descricao);
    }
    linha->addLayout(textos, 1);
    return cartao;
}

QString textoDaFalha(std::exception_ptr erro) {
    return acoes_de_plugins::textoDaFalha(std::move(erro));
}

} // namespace

void AutomacoesLumoraPage::_montarPlugins() {
    // Runs on the catalogue's signal, after a failed switch and on return from the store, so it
    // always starts from an empty list; otherwise the cards would pile up.
    esvaziar(_listaDePlugins);
    if (_plugins.itens().isEmpty()) {
        auto* vazio = componentes::rotulo(idioma::t(u"Nenhum plugin instalado."_s), "secundario");
        vazio->setObjectName(u"sem-plugins"_s);
        _listaDePlugins->addWidget(vazio);
        return;
    }
    for (const ManifestoPluginLumora& m : _plugins.itens()) {
        QFrame* cartao = cartaoDePlugin(m, u"plugin-"_s + m.id);
        auto* linha = static_cast<QHBoxLayout*>(cartao->layout());
        auto* interruptor = new Interruptor;
        interruptor->setObjectName(u"ligado"_s);
        interruptor->setChecked(m.habilitado);
        interruptor->setToolTip(m.habilitado ? idioma::t(u"Ligado"_s) : idioma::t(u"Desligado"_s));
        linha->addWidget(interruptor, 0, Qt::AlignVCenter);
        auto* remover = componentes::botaoDeIcone(u"lixeira"_s, idioma::t(u"Remover"_s));
        remover->setObjectName(u"remover"_s);
        linha->addWidget(remover, 0, Qt::AlignVCenter);
        _listaDePlugins->addWidget(cartao);

        const QString id = m.id;
        QPointer<AutomacoesLumoraPage> eu(this);
        // Connected after setChecked, which matters most for the rebuild after a failure: drawing
        // the stored state must not send a new change to the catalogue.
        connect(interruptor, &QAbstractButton::toggled, this, [eu, id](bool ligado) {
            assincrono::soltar(
                [](QPointer<AutomacoesLumoraPage> eu, QString id, bool ligado) -> QCoro::Task<> {
                    // Unlike the hook coroutines, this one reaches the catalogue through the page,
                    // so the page has to be there before the first use.
                    if (!eu) co_return;
                    // Taken at the moment of the switch and not when the card was drawn, so the
                    // plugin is checked against the components the device has now.
                    const auto disponiveis =
                        eu->_disponiveis ? eu->_disponiveis() : ValidadorPluginLumora::Disponiveis{};
                    // The error is carried out of the handler, so that a single page test after
                    // the await covers both the message and the rebuild.
                    std::exception_ptr falha;
                    try {
                        co_await eu->_plugins.definirHabilitado(id, ligado, disponiveis,
                                                                plugin_manifesto::permissoesConhecidas());
                    } catch (...) {
                        falha = std::current_exception();
                    }
                    // The await may have outlasted the page; from here on its members are used
                    // directly, so the test must come first.
                    if (!eu) co_return;
                    if (falha) {
                        eu->_mostrar(textoDaFalha(falha), true, true);
                        eu->_montarPlugins(); // the switch goes back to what is stored
                    }
                }(eu, id, ligado),
                u"[plugins] "_s);
        });
        connect(remover, &QAbstractButton::clicked, this, [eu, id] {
            assincrono::soltar(
                [](QPointer<AutomacoesLumoraPage> eu, QString id) -> QCoro::Task<> {
                    if (!eu) co_return;
                    std::exception_ptr falha;
                    try {
                        co_await eu->_plugins.remover(id);
                    } catch (...) {
                        falha = std::current_exception();
                    }
                    // Only a failure is reported; after a removal that worked, the redraw is left
                    // to the catalogue's signal.
                    if (eu && falha) eu->_mostrar(textoDaFalha(falha), true, true);
                }(eu, id),
                u"[plugins] "_s);
        });
    }
}

// Takes the manifest by value and moves it into the coroutine's frame, where it stays for the
// whole install. No failure is handled here: the install actions report through the avisar set in
// the constructor.
void AutomacoesLumoraPage::_instalar(ManifestoPluginLumora manifesto) {
    QPointer<AutomacoesLumoraPage> eu(this);
    assincrono::soltar(
        [](QPointer<AutomacoesLumoraPage> eu, ManifestoPluginLumora m) -> QCoro::Task<> {
            if (!eu) co_return;
            co_await eu->_acoes->instalar(eu, std::move(m));
        }(eu, std::move(manifesto)),
        u"[plugins] "_s);
}

void AutomacoesLumoraPage::instalarDeArquivo() {
    QPointer<AutomacoesLumoraPage> eu(this);
    assincrono::soltar(
        [](QPointer<AutomacoesLumoraPage> eu) -> QCoro::Task<> {
            if (!eu) co_return;
            // The page is passed as the widget the action works over, and the outcome returns to
            // the plugins' line the same way as for a link.
            co_await eu->_acoes->instalarDeArquivo(eu);
        }(eu),
        u"[plugins] "_s);
}

void AutomacoesLumoraPage::instalarPorLink() {
    // Read before the coroutine starts, so editing the field during the download does not change
    // which address is fetched. The text is passed on as typed, with no trimming here.
    const QString endereco = _link->text();
    QPointer<AutomacoesLumoraPage> eu(this);
    assincrono::soltar(
        [](QPointer<AutomacoesLumoraPage> eu, LojaPlugins* loja, QString endereco) -> QCoro::Task<> {
            std::optional<ManifestoPluginLumora> m;
            std::exception_ptr falha;
            try {
                // The store is reached by its own pointer, so the fetch does not depend on the
                // page staying open.
                m = co_await loja->manifestoDeUrl(endereco);
            } catch (...) {
                falha = std::current_exception();
            }
            // With the page gone the fetched manifest is dropped and nothing is installed.
            if (!eu) co_return;
            if (falha) {
                eu->_mostrar(textoDaFalha(falha), true, true);
                co_return;
            }
            // m holds a value here: the only way past the try without one is an exception, and
            // that case has returned above. _instalar starts a coroutine of its own, so this one
            // ends without waiting for the install.
            eu->_instalar(std::move(*m));
        }(eu, &_loja, endereco),
        u"[plugins] "_s);
}

void AutomacoesLumoraPage::abrirLoja() {
    QPointer<AutomacoesLumoraPage> eu(this);
    assincrono::soltar(
        [](QPointer<AutomacoesLumoraPage> eu) -> QCoro::Task<> {
            largura::OpcoesDoPainel forma;
            forma.largura = 960;
            forma.altura = 900;
            co_await largura::abrirPainel(
                eu,
                [eu](largura::Painel& painel) -> QWidget* {
                    // The store's page shares this page's catalogue, store and install actions, so
                    // what is installed there lands in the same catalogue, and _acoes reports on
                    // this page's plugins line.
                    auto* pagina = new LojaPluginsPage(eu->_loja, eu->_plugins, *eu->_acoes, eu->fonteDaLoja);
                    // Held weakly because voltar is answered later, when the panel may already be
                    // gone.
                    QPointer<largura::Painel> p(&painel);
                    QObject::connect(pagina, &LojaPluginsPage::voltar, pagina, [p] {
                        if (p) p->fechar();
                    });
                    return pagina;
                },
                forma);
            // Reached when abrirPainel finishes, by which time this page may have been destroyed
            // too.
            if (eu) eu->_montarPlugins();
        }(eu),
        u"[plugins] "_s);
}
