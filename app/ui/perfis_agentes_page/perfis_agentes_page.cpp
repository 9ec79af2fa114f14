/*
 * Holds the rules behind personal agent profiles and draws the page that lists them. The free
 * functions turn a stored profile, or the defaults for a new one, into form fields, gather the
 * tools, models and projects to offer, and turn the fields back into a profile ready to save. The
 * page filters the profile registry by account, draws one card per profile and rebuilds all the
 * cards when the registry reports a change. Account, open project, confirmation and the use of a
 * found agent are reached through the hooks in ServicosDosPerfis, which doSistema binds to the
 * running application.
 */
#include "ui/perfis_agentes_page/perfis_agentes_page.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/json.h"
#include "core/ferramentas/catalogo.h"
#include "core/mcp/mcp.h"
#include "core/projetos/projeto.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/agentes_encontrados/agentes_encontrados_page.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/esvaziar.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace perfis_agentes_page {

// Colours are ARGB values with full alpha, held in 64 bits because 0xFFFFC629 does not fit a
// signed 32-bit integer. The list must not become empty, and its order matters: a new profile
// starts with the first entry.
const QList<qint64>& paleta() {
    static const QList<qint64> cores = {0xFFFFC629LL, 0xFFFF8FA3LL, 0xFFFFB45ELL, 0xFF59DDAALL,
                                        0xFF48D3E7LL, 0xFF65B9E8LL, 0xFFA99AF4LL, 0xFFF08BC7LL};
    return cores;
}

// Collects tools in a map from full name to group, so a name that turns up twice gives one entry,
// under the group inserted last. The map is then flattened into a list sorted for display.
QList<FerramentaOferecida> catalogoDeFerramentas(const Mcp* mcp) {
    // A worker never hands work on again: the background-work tools are not a profile's to give.
    static const QStringList deSegundoPlano = {
        u"delegar_em_segundo_plano"_s, u"ver_trabalhos_em_segundo_plano"_s,
        u"orientar_trabalho_em_segundo_plano"_s, u"cancelar_trabalho_em_segundo_plano"_s};
    const QString nativas = idioma::t(u"Nativas"_s);
    QMap<QString, QString> grupoDe;
    for (const Ferramenta& f : ferramentas::catalogo())
        if (!deSegundoPlano.contains(f.nome)) grupoDe.insert(f.nome, nativas);
    // Image generation is offered to models apart from the catalogue.
    grupoDe.insert(u"gerar_imagem"_s, nativas);
    // Without an Mcp object the result is just the native tools. An external tool is keyed by its
    // qualified name, so tool "ler" on a server with slug "notas" becomes "mcp__notas__ler" and
    // cannot replace a native "ler"; its group is the server's display name.
    if (mcp)
        for (const ServidorMcp& servidor : mcp->externos())
            for (const FerramentaMcp& f : mcp->ferramentasDe(servidor))
                grupoDe.insert(u"mcp__"_s + f.slugDoServidor + u"__"_s + f.nome, servidor.nome);
    QList<FerramentaOferecida> lista;
    for (auto it = grupoDe.cbegin(); it != grupoDe.cend(); ++it)
        lista.append({it.value(), it.key()});
    // Groups sort by plain string comparison and the native group gets no special place: a server
    // called "Alfa" comes before "Nativas".
    std::sort(lista.begin(), lista.end(), [](const FerramentaOferecida& a, const FerramentaOferecida& b) {
        return a.grupo != b.grupo ? a.grupo < b.grupo : a.nome < b.nome;
    });
    return lista;
}

// Returns a copy of the first provider with this id, or nullopt when none matches, as when a
// profile still names a provider that has since been removed.
std::optional<ProviderProfile> provedorPorId(const LeituraDosProvedores& provedores, const QString& id) {
    for (const ProviderProfile& p : provedores.provedores())
        if (p.id == id) return p;
    return std::nullopt;
}

// Works in two separate ways: an existing profile is copied field by field and returned early, so
// the defaults below, including the projeto argument, apply just to a new profile.
CamposDoPerfil camposIniciais(const std::optional<PerfilAgente>& perfil, const QString& projeto,
                              const LeituraDosProvedores& provedores) {
    CamposDoPerfil c;
    if (perfil) {
        // An edited profile keeps what it stored, empty provider, model or project included.
        c.nome = perfil->nome;
        c.descricao = perfil->descricao;
        c.systemPrompt = perfil->systemPrompt;
        c.cor = perfil->cor;
        c.escopo = perfil->escopo;
        c.modoModelo = perfil->modoModelo;
        c.provedorId = perfil->provedorId;
        c.modelo = perfil->modelo;
        c.projeto = perfil->projeto;
        // An empty list is a restriction too: no tool at all.
        c.restringirFerramentas = perfil->ferramentasPermitidas.has_value();
        // Repeated names are dropped while the first occurrence keeps its place; perfilParaSalvar
        // sorts the names later, so this order is not what gets stored.
        if (perfil->ferramentasPermitidas)
            for (const QString& f : *perfil->ferramentasPermitidas)
                if (!c.ferramentas.contains(f)) c.ferramentas << f;
        c.injetarAgentsMd = perfil->injetarAgentsMd;
        return c;
    }
    // Fields not set from here on keep the defaults of CamposDoPerfil. The active provider's id is
    // looked up again in the provider list, and the model comes from that entry; with no active
    // provider, or one absent from the list, the model stays empty.
    c.cor = paleta().first();
    const std::optional<ProviderProfile> ativo = provedores.provedorAtivo();
    c.provedorId = ativo ? ativo->id : QString();
    const std::optional<ProviderProfile> escolhido = provedorPorId(provedores, c.provedorId);
    c.modelo = escolhido ? escolhido->model : QString();
    c.projeto = projeto;
    return c;
}

// The model already chosen goes first, so it stays selectable even if the provider no longer lists
// it, and it is the sole choice when there is no provider. With "b" chosen, a provider default of
// "a" and a list of a, b, c, the result is b, a, c. Empty names are skipped.
QStringList modelosOferecidos(const std::optional<ProviderProfile>& provedor, const QString& modelo) {
    QStringList lista;
    const auto acrescentar = [&lista](const QString& m) {
        if (!m.isEmpty() && !lista.contains(m)) lista << m;
    };
    acrescentar(modelo);
    if (!provedor) return lista;
    acrescentar(provedor->model);
    for (const QString& m : provedor->modelosParaMostrar())
        acrescentar(m);
    return lista;
}

// Merges the initial project, the chosen one, the recent ones and the known ones. Names are
// trimmed before comparison, so " App " and "App" give one entry, while "app" stays separate
// because case counts. The final sort means the order of these sources does not show.
QStringList projetosOferecidos(const Projetos& projetos, const QString& inicial, const QString& escolhido) {
    QStringList nomes;
    const auto acrescentar = [&nomes](const QString& nome) {
        const QString n = nome.trimmed();
        if (!n.isEmpty() && !nomes.contains(n)) nomes << n;
    };
    acrescentar(inicial);
    acrescentar(escolhido);
    for (const Projeto& p : projetos.recentes())
        acrescentar(p.nome);
    for (const Projeto& p : projetos.conhecidos())
        acrescentar(p.nome);
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

// Builds a fresh profile from the form. An edit keeps the id, creation time and discovered
// destination of the old one, while the account comes from the argument and the update time is
// agoraMs. A new profile takes its id from the clock: 1700000000000 gives "perfil-1700000000000".
PerfilAgente perfilParaSalvar(const CamposDoPerfil& c, const std::optional<PerfilAgente>& editado,
                              const QString& conta, qint64 agoraMs) {
    PerfilAgente p;
    p.id = editado ? editado->id : u"perfil-"_s + QString::number(agoraMs);
    p.nome = c.nome.trimmed();
    p.descricao = c.descricao.trimmed();
    p.systemPrompt = c.systemPrompt.trimmed();
    p.cor = c.cor;
    p.modoModelo = c.modoModelo;
    // The form keeps a fixed provider while "inherit" is chosen; the profile does not.
    const bool fixo = c.modoModelo == ModeloPerfilAgente::fixo;
    p.provedorId = fixo ? c.provedorId : QString();
    p.modelo = fixo ? c.modelo : QString();
    p.escopo = c.escopo;
    // The form may still hold a project after the scope moves to user; it is stored just for
    // project scope.
    p.projeto = c.escopo == EscopoPerfilAgente::projeto ? c.projeto : QString();
    // Without the restriction the optional stays unset, which means all inherited tools. With it
    // and nothing ticked, an empty list is stored, which means no tool, so the two cases must not
    // be merged.
    if (c.restringirFerramentas) {
        QStringList nomes = c.ferramentas;
        std::sort(nomes.begin(), nomes.end());
        p.ferramentasPermitidas = nomes;
    }
    p.injetarAgentsMd = c.injetarAgentsMd;
    p.conta = conta;
    // The form has no field for the discovered destination, so it must be carried over here;
    // otherwise saving an edit would erase it and the card would lose its "Usar este agente"
    // entry.
    if (editado) p.destinoDescoberto = editado->destinoDescoberto;
    p.criadoEm = editado ? editado->criadoEm : agoraMs;
    p.atualizadoEm = agoraMs;
    return p;
}

// Rethrows the stored exception to sort it by type, so falha must not be null. A format error is a
// broken profile rule and gets a sentence about the form; other failures go to the general
// wording.
QString fraseDaRecusa(std::exception_ptr falha) {
    try {
        std::rethrow_exception(falha);
    } catch (const json::ErroDeFormato& e) {
        // The rule is recognised by its text: "FormatException: nome duplicado" becomes "nome
        // duplicado" and matches. If that message is reworded where it is thrown, the duplicate
        // case falls through to the generic sentence about required fields.
        const QString regra = QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
        if (regra == u"nome duplicado")
            return idioma::t(u"Já existe um perfil com este nome neste escopo."_s);
        return idioma::t(u"Revise os campos obrigatórios."_s);
    } catch (...) {
        return componentes::fraseDaFalha(std::current_exception());
    }
}

} // namespace perfis_agentes_page

namespace {

// Accounts are compared by this trimmed, lower-case key, so " Ana " and "ana" are the same
// account. A blank account gives an empty key.
QString chaveDeConta(const QString& conta) {
    return conta.trimmed().toLower();
}

// The first character a person reads in the name (a whole grapheme), in upper case.
QString inicial(const QString& nome) {
    const QString n = nome.trimmed();
    if (n.isEmpty()) return u"?"_s;
    QTextBoundaryFinder busca(QTextBoundaryFinder::Grapheme, n);
    // Cutting at the grapheme boundary keeps a letter and its combining accent, or a multi-part
    // emoji, together, where taking one QChar could split them. The finder returns -1 when it
    // finds no boundary, hence the fallback to one unit. Upper-casing can lengthen the text: "ß"
    // becomes "SS".
    const qsizetype fim = busca.toNextBoundary();
    return n.left(fim > 0 ? fim : 1).toUpper();
}

// Joins scope, model and tools into one summary, such as "Projeto: App · Modelo fixo: m1 · 2
// ferramenta(s) permitida(s)". An unset tool list reads as all tools inherited, whereas an empty
// one reads as 0 allowed.
QString linhaDoPerfil(const PerfilAgente& p) {
    const QString escopo = p.escopo == EscopoPerfilAgente::usuario
                               ? idioma::t(u"Usuário"_s)
                               : idioma::t(u"Projeto"_s) + u": "_s + p.projeto;
    const QString modelo = p.modoModelo == ModeloPerfilAgente::herdar
                               ? idioma::t(u"Modelo herdado"_s)
                               : idioma::t(u"Modelo fixo"_s) + u": "_s + p.modelo;
    const QString ferramentas =
        !p.ferramentasPermitidas ? idioma::t(u"Todas as ferramentas herdadas"_s)
                                 : idioma::t(u"{n} ferramenta(s) permitida(s)"_s)
                                       .replace(u"{n}"_s, QString::number(p.ferramentasPermitidas->size()));
    return escopo + u" · "_s + modelo + u" · "_s + ferramentas;
}

QWidget* avatar(const PerfilAgente& p) {
    auto* a = new QLabel(inicial(p.nome));
    a->setTextFormat(Qt::PlainText);
    a->setObjectName(u"avatar"_s);
    // The side of 40 and the border radius of 20 in the style below go together: half the side
    // makes a circle.
    a->setFixedSize(40, 40);
    a->setAlignment(Qt::AlignCenter);
    // The mask keeps the low 32 bits, read as alpha, red, green, blue: 0xFFFFC629 is opaque with
    // red FF, green C6 and blue 29. Alpha is honoured, so a value stored without it would paint a
    // transparent circle.
    const QColor cor = QColor::fromRgba(static_cast<QRgb>(p.cor & 0xFFFFFFFFLL));
    // Dark text on the palette's light colours, whatever the theme.
    // The text style says "transparent": the colour goes after it.
    a->setStyleSheet(u"QLabel#avatar { %1 background: %2; border-radius: 20px; }"_s.arg(
        componentes::estiloDeTextoSimples(16, QColor(0x1F, 0x1F, 0x1F), true), tema::css(cor)));
    return a;
}

// Blocks in a nested event loop until the dialog closes, and returns true just when the person
// accepts.
bool confirmarNoDialogo(QWidget* pai, const PerfilAgente&) {
    QDialog dialogo(pai ? pai->window() : nullptr);
    componentes::montarConfirmacao(
        &dialogo, idioma::t(u"Excluir perfil?"_s),
        idioma::t(u"O perfil deixa de aparecer em novas delegações. Trabalhadores já iniciados mantêm a "
                  u"fotografia original."_s),
        tema::atual().cores().erro, idioma::t(u"Cancelar"_s), idioma::t(u"Excluir"_s), "perigo");
    // Where to look for agents instead: the found-agents page, once the dialog has closed.
    bool procurar = false;
    if (dialogo.layout()) {
        QToolButton* radar = componentes::botaoDeIcone(u"radar"_s, idioma::t(u"Agentes encontrados"_s));
        radar->setObjectName(u"perfil-agentes-encontrados"_s);
        QObject::connect(radar, &QToolButton::clicked, &dialogo, [&dialogo, &procurar] {
            // The flag is read after exec returns. Rejecting closes the dialog with a negative
            // answer, so going to look for agents does not also delete the profile.
            procurar = true;
            dialogo.reject();
        });
        dialogo.layout()->addWidget(radar);
        dialogo.layout()->setAlignment(radar, Qt::AlignRight);
    }
    const bool sim = dialogo.exec() == QDialog::Accepted;
    if (procurar && pai) pagina::abrirAgentesEncontrados(pai);
    return sim;
}

} // namespace

// Each hook reads the application state when it is called, not when it is set up, so a change of
// account or open conversation is seen at the next call.
ServicosDosPerfis ServicosDosPerfis::doSistema() {
    ServicosDosPerfis s;
    s.conta = [] {
        // The signed-in account wins over the local one. The local one is read once the
        // preferences are loaded; until then the key is empty.
        const std::optional<ZuAccount>& conta = servicos::sessaoDaConta().conta();
        if (conta) return chaveDeConta(conta->email);
        Store& loja = servicos::store();
        return loja.preferenciasCarregadas() ? chaveDeConta(loja.contaLocal()) : QString();
    };
    s.projetoAberto = [] {
        // The open conversation's project comes first if it is not blank, then the project used
        // for commands, then an empty string.
        const std::optional<Conversation>& aberta = servicos::conversaAberta().atual();
        if (aberta && !aberta->projeto.trimmed().isEmpty()) return aberta->projeto.trimmed();
        const std::optional<Projeto> atual = servicos::projetoDosComandos();
        return atual ? atual->nome : QString();
    };
    s.confirmarRemocao = &confirmarNoDialogo;
    s.usarPerfilEncontrado = [](QWidget* tela, const PerfilAgente& perfil) {
        assincrono::soltar(pagina::abrirPerfilEncontrado(tela, perfil), u"[perfis]"_s);
    };
    return s;
}

// ---- The list

PerfisAgentesPage::PerfisAgentesPage(ServicosDosPerfis servicos, QWidget* pai)
    : QWidget(pai), _s(std::move(servicos)) {
    setObjectName(u"perfis-agentes-page"_s);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->setSpacing(0);
    auto* adicionar = componentes::botaoDeIcone(u"adicionar"_s, idioma::t(u"Novo perfil"_s));
    adicionar->setObjectName(u"novo-perfil-agente"_s);
    connect(adicionar, &QToolButton::clicked, this, [this] { abrir(std::nullopt); });
    fora->addWidget(componentes::barraDePagina(Navegador::botaoVoltar(this),
                                               idioma::t(u"Perfis de agentes"_s), {adicionar}));
    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna, 820);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fora->addWidget(rolagem, 1);
    // Only this inner layout is emptied and refilled by _redesenhar; the bar, the scroll area and
    // the stretch that holds the cards at the top stay in place.
    _lista = new QVBoxLayout;
    _lista->setSpacing(tema::espaco::p);
    coluna->addLayout(_lista);
    coluna->addStretch(1);
    // The registry tells every save and removal, the editor's included.
    connect(&_s.perfis, &PerfisAgente::mudou, this, &PerfisAgentesPage::_redesenhar);
    // The signal reports changes alone, so the first drawing is asked for here, once _lista
    // exists.
    _redesenhar();
}

// Both sides are normalised by chaveDeConta. With no account hook or an empty key, the profiles
// listed are those stored with a blank account. Newest updates come first, and profiles with equal
// times keep the registry's order.
QList<PerfilAgente> PerfisAgentesPage::daConta() const {
    const QString conta = _s.conta ? chaveDeConta(_s.conta()) : QString();
    QList<PerfilAgente> lista;
    for (const PerfilAgente& p : _s.perfis.todos())
        if (chaveDeConta(p.conta) == conta) lista << p;
    std::stable_sort(lista.begin(), lista.end(), [](const PerfilAgente& a, const PerfilAgente& b) {
        return a.atualizadoEm > b.atualizadoEm;
    });
    return lista;
}

// Rebuilds the whole list instead of patching single cards, so widgets from an earlier drawing
// must not be kept across a call. With no profiles it draws the empty state, with a button to
// create one, and returns.
void PerfisAgentesPage::_redesenhar() {
    componentes::esvaziar(_lista);
    const tema::Cores& cores = tema::atual().cores();
    const QList<PerfilAgente> perfis = daConta();
    // The callbacks below hold this guarded pointer and test it, because it turns null when the
    // page is destroyed.
    QPointer<PerfisAgentesPage> eu(this);
    if (perfis.isEmpty()) {
        auto* vazio = new QWidget;
        vazio->setObjectName(u"sem-perfis"_s);
        auto* c = new QVBoxLayout(vazio);
        c->setContentsMargins(0, tema::espaco::gg * 2, 0, 0);
        c->setSpacing(tema::espaco::m);
        c->addWidget(componentes::iconeFixo(u"atendente"_s, cores.naSuperficieVariante, 40), 0,
                     Qt::AlignHCenter);
        QLabel* titulo = componentes::textoSimples(idioma::t(u"Nenhum perfil personalizado ainda."_s),
                                                   tema::Papel::tituloDeLista, cores.naSuperficie, true);
        titulo->setAlignment(Qt::AlignCenter);
        c->addWidget(titulo);
        QLabel* texto = componentes::textoSimples(
            idioma::t(u"Crie especialistas reutilizáveis para revisão, pesquisa, testes ou outras frentes "
                      u"delegadas."_s),
            tema::Papel::corpo, cores.naSuperficieVariante);
        texto->setAlignment(Qt::AlignCenter);
        texto->setWordWrap(true);
        c->addWidget(texto);
        QPushButton* criar = componentes::botao(idioma::t(u"Criar perfil"_s), "preenchido");
        criar->setObjectName(u"criar-perfil"_s);
        connect(criar, &QPushButton::clicked, this, [eu] {
            if (eu) eu->abrir(std::nullopt);
        });
        c->addWidget(criar, 0, Qt::AlignHCenter);
        _lista->addWidget(vazio);
        return;
    }
    QLabel* explica = componentes::textoSimples(
        idioma::t(u"Perfis pessoais orientam os trabalhadores que você delega. Eles não alteram a Frota "
                  u"administrativa da ZuIA."_s),
        tema::Papel::corpo, cores.naSuperficieVariante);
    explica->setWordWrap(true);
    _lista->addWidget(explica);
    for (const PerfilAgente& p : perfis) {
        // The card holds its own copy of the profile, as do the menu actions. A copy does not
        // follow later edits; the redraw on each registry change is what replaces it.
        auto* cartao = new Tocavel([eu, p] {
            if (eu) eu->abrir(p);
        });
        cartao->setObjectName(u"perfil-agente-"_s + p.id);
        cartao->setProperty("papel", u"cartao"_s);
        cartao->setCursor(Qt::PointingHandCursor);
        auto* linha = new QHBoxLayout(cartao);
        linha->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::p, tema::espaco::m);
        linha->setSpacing(tema::espaco::m);
        linha->addWidget(avatar(p), 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(tema::espaco::xxs);
        QLabel* nome =
            componentes::textoSimples(p.nome, tema::Papel::tituloDeLista, cores.naSuperficie, true);
        nome->setObjectName(u"nome"_s);
        textos->addWidget(nome);
        if (!p.descricao.trimmed().isEmpty()) {
            auto* descricao = new RotuloLimitado(p.descricao.trimmed(), 1);
            descricao->setObjectName(u"descricao"_s);
            descricao->setProperty("papel", u"secundario"_s);
            textos->addWidget(descricao);
        }
        auto* resumo = new RotuloLimitado(linhaDoPerfil(p), 2);
        resumo->setObjectName(u"resumo"_s);
        resumo->setProperty("papel", u"legenda"_s);
        textos->addWidget(resumo);
        linha->addLayout(textos, 1);
        QToolButton* mais = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Mais opções"_s));
        mais->setObjectName(u"menu"_s);
        // The menu is a child of its button, so it goes away with the card at the next redraw.
        auto* menu = new QMenu(mais);
        QAction* editar = menu->addAction(idioma::t(u"Editar"_s));
        editar->setData(u"editar"_s);
        connect(editar, &QAction::triggered, this, [eu, p] {
            if (eu) eu->abrir(p);
        });
        // Offered when the hook is set and the profile has a discovered destination; a profile
        // written by hand has none and shows just edit and delete.
        if (_s.usarPerfilEncontrado && !p.destinoDescoberto.isEmpty()) {
            QAction* usar = menu->addAction(idioma::t(u"Usar este agente"_s));
            usar->setData(u"usar"_s);
            connect(usar, &QAction::triggered, this, [eu, p] {
                if (eu) eu->_s.usarPerfilEncontrado(eu.data(), p);
            });
        }
        QAction* excluir = menu->addAction(idioma::t(u"Excluir"_s));
        excluir->setData(u"excluir"_s);
        connect(excluir, &QAction::triggered, this, [eu, p] {
            // A menu action cannot await, so the removal task is handed on with a log tag. The
            // profile is passed by value because the redraw after removal destroys this card and
            // its copy.
            if (eu) assincrono::soltar(eu->remover(p), u"[perfis] "_s);
        });
        connect(mais, &QToolButton::clicked, mais,
                [mais, menu] { menu->popup(mais->mapToGlobal(mais->rect().bottomLeft())); });
        linha->addWidget(mais, 0, Qt::AlignVCenter);
        _lista->addWidget(cartao);
    }
}

// Opens the editor for the given profile, or for a new one when it is nullopt. The account key and
// open project are read now and given to the editor as they stand at this moment.
PerfilAgenteEditorPage* PerfisAgentesPage::abrir(const std::optional<PerfilAgente>& perfil) {
    const QString conta = _s.conta ? chaveDeConta(_s.conta()) : QString();
    const QString projeto = _s.projetoAberto ? _s.projetoAberto() : QString();
    auto* editor = new PerfilAgenteEditorPage(perfil, conta, projeto, _s);
    QPointer<PerfisAgentesPage> eu(this);
    // Redrawn when the editor goes, whatever it did: a cancelled edit changes nothing, but a
    // profile may have changed elsewhere meanwhile.
    connect(editor, &PerfilAgenteEditorPage::fechou, this, [eu] {
        if (eu) eu->_redesenhar();
    });
    // The editor is created without a parent and finds its place here: the navigator around this
    // page, else the current one, else a window owned by the page and destroyed with it.
    if (Navegador* nav = Navegador::de(this))
        nav->empurrar(editor);
    else if (Navegador* raiz = Navegador::atual())
        raiz->empurrar(editor);
    else
        editor->setParent(this, Qt::Window);
    return editor;
}

// The profile is a by-value parameter so that it lives in the coroutine's frame across the wait; a
// reference could dangle once the card is gone. With no confirmation hook the removal goes ahead
// without asking.
QCoro::Task<> PerfisAgentesPage::remover(PerfilAgente perfil) {
    QPointer<PerfisAgentesPage> eu(this);
    const auto confirmar = _s.confirmarRemocao;
    if (confirmar && !confirmar(this, perfil)) co_return;
    PerfisAgente& perfis = _s.perfis;
    // C++ does not allow co_await inside a catch block, so the failure is kept as text and shown
    // after the try. An empty string means the removal succeeded.
    QString falha;
    try {
        co_await perfis.remover(perfil.id);
    } catch (...) {
        // The profile stays, and the person is told why.
        falha = componentes::fraseDaFalha(std::current_exception());
    }
    // The page may have been closed during the wait. The removal itself has already finished by
    // then; just the notice and the redraw are skipped.
    if (!eu) co_return;
    if (!falha.isEmpty()) AvisoNoTopo::avisarNoTopo(eu.data(), falha);
    eu->_redesenhar();
}
