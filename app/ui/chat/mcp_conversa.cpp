/*
 * Shows and changes which external MCP servers a conversation uses, through a pill, the drop-down
 * chooser it opens and a few text helpers. The selection is not stored here: the widgets read it
 * from AjustesDaConversa whenever they draw, and redraw when the settings, the open conversation,
 * the account sync or the server states signal a change. A click goes through SeletorMcp::_trocar,
 * which awaits the settings and returns a refusal sentence or nothing; then the chooser is rebuilt
 * from what was stored. Rebuilds can happen during those awaits, so the coroutines work on copies
 * and check that the chooser still exists.
 */
#include "ui/chat/mcp_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/base/assincrono.h"
#include "core/mcp/estado_mcp.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mcp_conversa {

namespace {
// A fixed colour rather than one from the theme, so it stays the same when the theme changes.
constexpr QRgb kCorDaPastilha = 0xFF0F766E;

// An existing conversation's own flag wins; the settings' current flag counts only while there is
// no conversation yet.
bool zuEm(const AjustesDaConversa& ajustes, const std::optional<Conversation>& conversa) {
    return conversa ? conversa->zu : ajustes.zu();
}
} // namespace

// No value means the server can be switched on. The order of the checks decides which reason is
// shown: for a server that is off inside a ZU conversation, the ZU sentence is returned and the
// advice to enable the server is not.
std::optional<QString> motivoBloqueioParaTeste(const AjustesDaConversa& ajustes, const ServidorMcp& servidor,
                                               const std::optional<Conversation>& conversa) {
    if (zuEm(ajustes, conversa)) return idioma::t(u"A ZU usa somente as ferramentas próprias dela."_s);
    if (!servidor.ligado) return idioma::t(u"Ative este servidor em Ajustes > Habilidades > MCP."_s);
    const auto bloqueio =
        mcp::bloqueioDoMcp(servidor, static_cast<int>(ajustes.contextoMcpDe(conversa)));
    if (!bloqueio) return std::nullopt;
    // There is no default case, so a BloqueioMcp value added later needs its own sentence here;
    // without one it would fall through to the final return and count as not blocked.
    switch (*bloqueio) {
    case BloqueioMcp::aparelhoIncompativel:
        return idioma::t(u"Este MCP usa um processo instalado em outro computador. Abra o chat naquele "
                         u"computador para usá-lo."_s);
    case BloqueioMcp::projetoLocal:
        return idioma::t(u"Bloqueado neste projeto local. Altere a compatibilidade em Habilidades."_s);
    case BloqueioMcp::projetoRemoto:
        return idioma::t(u"Bloqueado neste servidor remoto. Altere a compatibilidade em Habilidades."_s);
    }
    return std::nullopt;
}

// Turns the server's state into the first part of its row's subtitle.
QString estadoMcpParaTeste(const Mcp& registro, const ServidorMcp& servidor) {
    switch (mcp::estadoDe(registro, servidor)) {
    case EstadoMcp::desligado:
        return idioma::t(u"Desligado em Habilidades"_s);
    case EstadoMcp::incompativel:
        return idioma::t(u"Requer o computador onde foi instalado"_s);
    case EstadoMcp::conectando:
        return idioma::t(u"Conectando…"_s);
    case EstadoMcp::pronto: {
        // Only exactly one takes the singular: 0 gives "0 ferramentas", 1 gives "1 ferramenta".
        const qsizetype n = registro.ferramentasDe(servidor).size();
        return QString::number(n) + u" "_s +
               (n == 1 ? idioma::t(u"ferramenta"_s) : idioma::t(u"ferramentas"_s));
    }
    // The order matters: the prefix is removed first so that the translation looks up the bare
    // sentence, and redaction comes last so that it covers the text that is really shown.
    case EstadoMcp::erro: {
        // An address's token must not reach the screen with the error.
        static const QRegularExpression prefixo(u"^Exception:\\s*"_s);
        // The registry's own sentences are translated; a server's text stays as it came.
        return RedatorDeSegredos::redigir(idioma::t(mcp::erroDe(registro, servidor).remove(prefixo)));
    }
    }
    return {};
}

// Counts only active slugs that match a configured external server: with three active slugs of
// which two are configured, the label is "MCP · 2 ativos". One match shows the server's name, and
// none gives an empty string.
QString rotuloMcpDaConversa(const AjustesDaConversa& ajustes, const std::optional<Conversation>& conversa) {
    const QStringList ativos = ajustes.mcpsAtivosDe(conversa);
    QList<ServidorMcp> servidores;
    for (const ServidorMcp& s : ajustes.servidoresMcpExternos())
        if (ativos.contains(s.slug())) servidores << s;
    if (servidores.isEmpty()) return {};
    if (servidores.size() == 1) return u"MCP · "_s + servidores.first().nome;
    return u"MCP · "_s + QString::number(servidores.size()) + u" "_s + idioma::t(u"ativos"_s);
}

// The arguments are copies because the task lasts as long as the drop-down is open; the services
// inside `servicos` are still the shared ones, which must outlive it.
QCoro::Task<> abrirSeletorMcpDaConversa(QWidget* abridor, std::optional<Conversation> conversa,
                                        ServicosDoChat servicos) {
    // Read once on opening: the chooser keeps this mode for its whole life, even if the settings
    // change while it is open.
    const bool escolhaDeModo = servicos.ajustes.precisaEscolherModo();
    QPointer<QWidget> dono = abridor;
    auto construir = [dono, conversa, escolhaDeModo, servicos](largura::Dropdown& dropdown) -> QWidget* {
        // Created without a parent and handed to the drop-down by the return value.
        auto* seletor =
            new SeletorMcp(dono, conversa, escolhaDeModo, servicos.ajustes, servicos.conversaAberta,
                           servicos.sincronia, nullptr, servicos.mcp, servicos.estadosMcp);
        QPointer<largura::Dropdown> d = &dropdown;
        QObject::connect(seletor, &SeletorMcp::fecharPedido, &dropdown, [d] {
            if (d) d->fechar();
        });
        return seletor;
    };
    // Named before the await: see core/base/gcc12.h.
    auto aberto = largura::abrirDropdown(abridor, construir, 390, 420);
    const std::optional<QVariant> fim = co_await std::move(aberto);
    // The closing value carries nothing here, since each switch in the chooser applies its change
    // at once.
    Q_UNUSED(fim);
}

} // namespace mcp_conversa

// ---- The chooser

namespace {

// Server names and errors come from outside: plain text.
QLabel* texto(const QString& t, tema::Papel papel, const QColor& cor, bool negrito = false) {
    QLabel* l = componentes::rotuloDeTexto(t);
    QFont f = tema::atual().fonte(papel);
    if (negrito) f.setWeight(QFont::DemiBold);
    l->setFont(f);
    l->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tema::css(cor)));
    return l;
}

QWidget* caixaDeAviso(const QString& t, const QString& nome) {
    const tema::Cores& cores = tema::atual().cores();
    auto* caixa = new QFrame;
    caixa->setObjectName(nome);
    caixa->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would also paint the box's background and corners on the label inside it.
    caixa->setStyleSheet(u"QFrame#%1 { background: %2; border-radius: 12px; }"_s.arg(
        nome, tema::css(cores.containerPrimario)));
    auto* l = new QVBoxLayout(caixa);
    l->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
    auto* r = texto(t, tema::Papel::legenda, cores.naContainerPrimario);
    r->setWordWrap(true);
    l->addWidget(r);
    return caixa;
}

} // namespace

// The sync and state objects are used only for their change signals and are not kept, while
// settings, open conversation and registry are held by reference and must outlive the widget. The
// outer layout holds a single child, the body that _redesenhar replaces.
SeletorMcp::SeletorMcp(QWidget* abridor, std::optional<Conversation> conversa, bool escolhaDeModo,
                       AjustesDaConversa& ajustes, ConversaAberta& aberta, const SincroniaDaConta& sincronia,
                       QWidget* pai, const Mcp& registro, EstadosMcp& estados)
    : QWidget(pai), _ajustes(ajustes), _aberta(aberta), _registro(registro), _abridor(abridor),
      _conversa(std::move(conversa)), _escolhaDeModo(escolhaDeModo) {
    setObjectName(u"seletor-mcp"_s);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
    connect(&_ajustes, &AjustesDaConversa::mudou, this, &SeletorMcp::_redesenhar);
    connect(&_aberta, &ConversaAberta::mudou, this, &SeletorMcp::_redesenhar);
    connect(&sincronia, &SincroniaDaConta::mudou, this, &SeletorMcp::_redesenhar);
    connect(&estados, &EstadosMcp::mudou, this, &SeletorMcp::_redesenhar);
    _redesenhar();
}

// Same rule as zuEm above, which the blocking reason uses; the two must agree, or the notice and
// the rows would contradict each other.
bool SeletorMcp::_zu() const {
    return _conversa ? _conversa->zu : _ajustes.zu();
}

// Works out what the "all" button would do now. Switching on has priority: with one unpinned
// server on, two usable ones off and an exclusive one off, it returns the two to switch on; once
// they are on, it returns the three to switch off. With nothing to change, the list is empty.
SeletorMcp::ListaDeTodos SeletorMcp::listaDeTodos() const {
    const QSet<QString> selecionados = _ajustes.mcpsSelecionadosDe(_conversa);
    const QSet<QString> cravados = _ajustes.mcpsCravadosDe(_conversa);
    const bool temFixo = _ajustes.mcpSistemaFixoDe(_conversa).has_value();
    QList<ServidorMcp> ligar, desligar;
    for (const ServidorMcp& s : _ajustes.servidoresMcpExternos()) {
        const QString slug = s.slug();
        const bool selecionado = selecionados.contains(slug);
        // A pinned server cannot be taken out of its conversation, so it never enters the list to
        // switch off.
        if (selecionado && cravados.contains(slug)) continue;
        // Once a system server is fixed to the conversation, the other systems need a new
        // conversation; other servers can still be added.
        if (!selecionado && temFixo && _registro.ehSistema(slug)) continue;
        if (selecionado) {
            desligar << s;
        } else if (!mcp_conversa::motivoBloqueioParaTeste(_ajustes, s, _conversa) && !s.exclusivo) {
            // An exclusive server would replace the others: "all on" leaves it to its own switch.
            ligar << s;
        }
    }
    if (!ligar.isEmpty()) return {true, ligar};
    return {false, desligar};
}

// Earlier notices are hidden first so that the newest one is not shown among old ones. The notice
// goes over the widget that opened the chooser, and over the chooser itself only when that widget
// is gone.
void SeletorMcp::_avisar(const QString& t) {
    AvisoNoTopo::esconderAvisos();
    QWidget* onde = _abridor ? _abridor.data() : this;
    AvisoNoTopo::avisarNoTopo(onde, t);
}

// While the mode is still to be chosen, switching on goes through escolherMcp; switching off, and
// any change outside that stage, goes through alternarMcpNaConversa. The returned value is the
// refusal to show, and no value means the change was accepted. The server is taken by value
// because the row that supplied it can be rebuilt during the await.
QCoro::Task<std::optional<QString>> SeletorMcp::_trocar(ServidorMcp servidor, bool ligar) {
    AjustesDaConversa& ajustes = _ajustes;
    if (ligar && _escolhaDeModo) {
        auto escolha = ajustes.escolherMcp(std::move(servidor));
        const std::optional<QString> r = co_await std::move(escolha);
        co_return r;
    }
    auto troca = ajustes.alternarMcpNaConversa(std::move(servidor), ligar, _conversa);
    const std::optional<QString> r = co_await std::move(troca);
    co_return r;
}

QCoro::Task<> SeletorMcp::alternar(ServidorMcp servidor, bool ligar) {
    QPointer<SeletorMcp> eu = this;
    auto troca = _trocar(std::move(servidor), ligar);
    const std::optional<QString> recusa = co_await std::move(troca);
    // Closing the drop-down during the change destroys the chooser; from here on members may be
    // used only if it is still there.
    if (!eu) co_return;
    if (recusa) _avisar(*recusa);
    // Needed after a refusal as well as after a success: the clicked switch was put back by its
    // handler, and the rebuild sets it from the stored selection.
    _redesenhar();
}

QCoro::Task<> SeletorMcp::alternarTodos() {
    QPointer<SeletorMcp> eu = this;
    // Taken once before the loop. Each accepted change alters what listaDeTodos() would return, so
    // asking again midway could switch direction.
    const ListaDeTodos lista = listaDeTodos();
    // While this is set, the redraws made during the loop show the switches and the "all" button
    // disabled, so no second change starts in the middle.
    _ocupado = true;
    _redesenhar();
    try {
        for (const ServidorMcp& s : lista.servidores) {
            auto troca = _trocar(s, lista.ligar);
            const std::optional<QString> recusa = co_await std::move(troca);
            if (!eu) co_return;
            // The first refusal ends the run. Changes already accepted stay in place; nothing is
            // rolled back.
            if (recusa) {
                _avisar(*recusa);
                break;
            }
        }
    } catch (...) {
        // An exception must also clear the busy flag, or the controls would stay disabled until
        // the chooser is reopened; it is then passed on to whoever runs the task.
        if (eu) {
            _ocupado = false;
            _redesenhar();
        }
        throw;
    }
    if (!eu) co_return;
    _ocupado = false;
    _redesenhar();
}

// Builds the whole body again from the settings instead of patching rows, so every change signal
// can lead here. The old body stays in place until the new one is in the layout, and the list's
// scroll offset is read from the old one and set on the new.
void SeletorMcp::_redesenhar() {
    const tema::Cores& cores = tema::atual().cores();
    int rolagem = 0;
    if (_corpo)
        if (auto* area = _corpo->findChild<QScrollArea*>(u"mcp-conversa-lista"_s))
            rolagem = area->verticalScrollBar()->value();
    QWidget* velho = _corpo;
    _corpo = new QWidget;
    auto* coluna = new QVBoxLayout(_corpo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::p);

    const bool zu = _zu();
    const QList<ServidorMcp> servidores = _ajustes.servidoresMcpExternos();
    const QSet<QString> selecionados = _ajustes.mcpsSelecionadosDe(_conversa);
    const std::optional<ServidorMcp> fixo = _ajustes.mcpSistemaFixoDe(_conversa);

    auto* cabecalho = new QHBoxLayout;
    cabecalho->setSpacing(tema::espaco::p);
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDaInterface(u"rede"_s, cores.primaria).pixmap(20, 20));
    cabecalho->addWidget(icone);
    auto* titulo =
        texto(idioma::t(u"MCPs desta conversa"_s), tema::Papel::tituloDeLista, cores.naSuperficie, true);
    // With the Ignored policy a long title does not widen the drop-down; it takes the width that
    // is left. Server names in the rows use the same policy.
    titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cabecalho->addWidget(titulo, 1);
    // Selected over configured: two selected out of five external servers reads "2/5".
    auto* contagem = texto(QString::number(selecionados.size()) + u"/"_s + QString::number(servidores.size()),
                           tema::Papel::legenda, cores.naSuperficieVariante);
    contagem->setObjectName(u"mcp-conversa-contagem"_s);
    cabecalho->addWidget(contagem);
    coluna->addLayout(cabecalho);

    auto* explicacao =
        texto(idioma::t(u"Só os conectores ligados aqui serão oferecidos à IA neste chat. Tokens "
                        u"continuam apenas neste aparelho."_s),
              tema::Papel::legenda, cores.naSuperficieVariante);
    explicacao->setWordWrap(true);
    coluna->addWidget(explicacao);

    // Shown only outside ZU, where the notice below already explains that external servers are not
    // used.
    if (fixo && !zu) {
        auto* cadeado = new QWidget;
        cadeado->setObjectName(u"mcp-conversa-cadeado"_s);
        auto* l = new QHBoxLayout(cadeado);
        l->setContentsMargins(0, 0, 0, 0);
        auto* i = new QLabel;
        i->setPixmap(recursos::iconeDaInterface(u"cadeado"_s, cores.naSuperficieVariante).pixmap(16, 16));
        l->addWidget(i, 0, Qt::AlignTop);
        auto* t = texto(idioma::t(u"Esta conversa está ligada a"_s) + u" "_s + fixo->nome + u". "_s +
                            idioma::t(u"Para trocar de MCP, abra uma nova conversa com outro MCP."_s),
                        tema::Papel::legenda, cores.naSuperficie);
        t->setWordWrap(true);
        l->addWidget(t, 1);
        coluna->addWidget(cadeado);
    }

    // One of three bodies is built: the ZU notice, the notice that nothing is configured, or the
    // list. Only the list has the scroll area that the start and end of this method look for,
    // which is why both lookups accept null.
    if (zu) {
        coluna->addWidget(
            caixaDeAviso(idioma::t(u"ZU Suporte é exclusiva: as ferramentas autenticadas da ZU já "
                                   u"entram automaticamente e nenhum MCP externo é misturado."_s),
                         u"mcp-conversa-aviso-zu"_s));
    } else if (servidores.isEmpty()) {
        coluna->addWidget(caixaDeAviso(
            idioma::t(u"Nenhum MCP externo foi configurado. Adicione um em Ajustes > Habilidades > MCP."_s),
            u"mcp-conversa-vazia"_s));
    } else {
        auto* area = new QScrollArea;
        area->setObjectName(u"mcp-conversa-lista"_s);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The list sits on the drop-down's own background.
        area->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
        area->viewport()->setAutoFillBackground(false);
        auto* lista = new QWidget;
        auto* linhas = new QVBoxLayout(lista);
        linhas->setContentsMargins(0, 0, 0, 0);
        linhas->setSpacing(0);
        for (int i = 0; i < servidores.size(); ++i) {
            if (i > 0) linhas->addWidget(componentes::divisor());
            linhas->addWidget(_linha(servidores[i], fixo));
        }
        linhas->addStretch();
        area->setWidget(lista);
        coluna->addWidget(area, 1);
    }

    auto* acoes = new QHBoxLayout;
    bool temAcoes = false;
    const ListaDeTodos todos = listaDeTodos();
    // A single server has its own switch, so the button appears only when it would change two or
    // more.
    if (!zu && todos.servidores.size() > 1) {
        auto* botao =
            componentes::botao(todos.ligar ? idioma::t(u"Ligar todos"_s) : idioma::t(u"Desligar todos"_s));
        botao->setObjectName(u"mcp-conversa-todos"_s);
        botao->setEnabled(!_ocupado);
        QPointer<SeletorMcp> eu = this;
        // The click works the list out again in alternarTodos() instead of using the one computed
        // for the label.
        connect(botao, &QPushButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->alternarTodos(), u"[mcp] todos: "_s);
        });
        acoes->addWidget(botao);
        temAcoes = true;
    }
    acoes->addStretch();
    if (fixo && !zu) {
        auto* trocar = componentes::botao(idioma::t(u"Abrir nova conversa com outro MCP"_s));
        trocar->setObjectName(u"mcp-conversa-trocar"_s);
        connect(trocar, &QPushButton::clicked, this, [this] {
            Q_EMIT fecharPedido();
            _aberta.novoChat();
        });
        acoes->addWidget(trocar);
        temAcoes = true;
    }
    // A layout that was never added to another has no owner, so it is deleted here when it got no
    // button.
    if (temAcoes)
        coluna->addLayout(acoes);
    else
        delete acoes;

    layout()->addWidget(_corpo);
    if (velho) {
        // Out of the tree at once (a switch of it may be the one calling), deleted later.
        componentes::tirarDaTela(velho);
    }
    if (auto* area = _corpo->findChild<QScrollArea*>(u"mcp-conversa-lista"_s))
        area->verticalScrollBar()->setValue(rolagem);
}

// Builds one row, which ends in one of three controls: a padlock when the server is pinned here, a
// "Nova conversa" button when another server is fixed and this one is not a utility, or a switch
// in the remaining cases.
QWidget* SeletorMcp::_linha(const ServidorMcp& s, const std::optional<ServidorMcp>& fixo) {
    const Mcp& registro = _registro;
    const tema::Cores& cores = tema::atual().cores();
    const QString slug = s.slug();
    const bool ligado = _ajustes.mcpsSelecionadosDe(_conversa).contains(slug);
    const bool fixoAqui = ligado && _ajustes.mcpsCravadosDe(_conversa).contains(slug);
    const bool utilidade = registro.categoriaDe(slug) == u"utilidade";
    // Utilities are left out because they can be added beside the fixed server, so they keep their
    // switch.
    const bool outroSistema = !ligado && fixo.has_value() && !utilidade;
    const std::optional<QString> bloqueio = mcp_conversa::motivoBloqueioParaTeste(_ajustes, s, _conversa);

    QStringList partes{mcp_conversa::estadoMcpParaTeste(registro, s)};
    if (utilidade) partes << idioma::t(u"Utilidade"_s);
    if (s.exclusivo) partes << idioma::t(u"Uso exclusivo"_s);
    if (fixoAqui) partes << idioma::t(u"Fixo nesta conversa"_s);
    // A pinned server cannot be changed from here, so its row says that it is fixed and leaves the
    // blocking reason out.
    if (!fixoAqui && bloqueio) partes << *bloqueio;

    auto* linha = new QWidget;
    linha->setObjectName((outroSistema ? u"mcp-conversa-outra-"_s : u"mcp-conversa-linha-"_s) + slug);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(tema::espaco::xs, tema::espaco::p, tema::espaco::xs, tema::espaco::p);
    h->setSpacing(tema::espaco::m);
    auto* icone = new QLabel;
    // A server started by a command, or one that is only a local reference, gets the terminal
    // icon; the others get the network icon.
    const bool processo = !s.comando.isEmpty() || s.referenciaLocal;
    icone->setPixmap(
        recursos::iconeDaInterface(processo ? u"terminal"_s : u"rede"_s, cores.naSuperficieVariante)
            .pixmap(20, 20));
    h->addWidget(icone, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto* nome = texto(s.nome, tema::Papel::corpo, cores.naSuperficie, true);
    nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textos->addWidget(nome);
    auto* subtitulo = texto(partes.join(u" · "_s), tema::Papel::legenda, cores.naSuperficieVariante);
    subtitulo->setObjectName(u"mcp-conversa-subtitulo-"_s + slug);
    subtitulo->setWordWrap(true);
    textos->addWidget(subtitulo);
    h->addLayout(textos, 1);

    // The click handlers below hold the chooser weakly and do nothing if it no longer exists.
    QPointer<SeletorMcp> eu = this;
    if (fixoAqui) {
        auto* cadeado = new QLabel;
        cadeado->setObjectName(u"mcp-conversa-fixo-"_s + slug);
        cadeado->setToolTip(
            idioma::t(u"Fixo nesta conversa. Para usar outro MCP, abra uma nova conversa."_s));
        cadeado->setPixmap(
            recursos::iconeDaInterface(u"cadeado"_s, cores.naSuperficieVariante).pixmap(18, 18));
        h->addWidget(cadeado);
    } else if (outroSistema) {
        auto* nova = componentes::botao(idioma::t(u"Nova conversa"_s));
        nova->setObjectName(u"mcp-nova-conversa-"_s + slug);
        nova->setToolTip(idioma::t(u"Abrir nova conversa com este MCP"_s));
        // A server blocked in this conversation's context cannot be used to open a new one from
        // here; its reason is in the subtitle.
        nova->setEnabled(!bloqueio);
        QPointer<QWidget> abridor = _abridor;
        AjustesDaConversa* ajustes = &_ajustes;
        // After asking to close, the handler uses only its own copies of the settings pointer, the
        // opener and the server, because the chooser may go away with the drop-down. The inner
        // coroutine captures nothing and receives them as parameters, which live as long as it
        // does.
        connect(nova, &QPushButton::clicked, this, [eu, ajustes, abridor, s] {
            if (!eu) return;
            Q_EMIT eu->fecharPedido();
            assincrono::soltar(
                [](AjustesDaConversa* ajustes, QPointer<QWidget> dono, ServidorMcp servidor) -> QCoro::Task<> {
                    auto abrir = ajustes->abrirNovaConversaComMcp(std::move(servidor));
                    const std::optional<QString> recusa = co_await std::move(abrir);
                    // A refusal is shown over the opener, since the chooser was asked to close; if
                    // the opener is gone too, it is dropped.
                    if (!recusa || !dono) co_return;
                    AvisoNoTopo::esconderAvisos();
                    AvisoNoTopo::avisarNoTopo(dono.data(), *recusa);
                }(ajustes, abridor, s),
                u"[mcp] nova conversa: "_s);
        });
        h->addWidget(nova);
    } else {
        auto* chave = new Interruptor;
        chave->setObjectName(u"mcp-conversa-"_s + slug);
        chave->setChecked(ligado);
        // A blocked server that is on can still be switched off, while one that is off cannot be
        // switched on: blocked and on gives an enabled switch, blocked and off a disabled one.
        chave->setEnabled(!_ocupado && !(bloqueio && !ligado));
        chave->setToolTip(componentes::dicaLiteral(s.nome));
        // Connected to clicked rather than toggled, because setChecked() inside the handler emits
        // toggled and would call it again. `marcado` is the state the user asked for.
        connect(chave, &QAbstractButton::clicked, this, [eu, s, chave](bool marcado) {
            if (!eu) return;
            // The switch shows the stored selection until the change is accepted.
            chave->setChecked(!marcado);
            assincrono::soltar(eu->alternar(s, marcado), u"[mcp] alternar: "_s);
        });
        h->addWidget(chave);
    }
    return linha;
}

// ---- The pill

PastilhaMcp::PastilhaMcp(std::optional<Conversation> conversa, bool compacto, ServicosDoChat servicos,
                         QWidget* pai)
    : PastilhaDoCompositor({}, pai), _servicos(servicos), _ajustes(servicos.ajustes),
      _conversa(std::move(conversa)), _compacto(compacto) {
    // Each source that can alter the count, the pin, the tip or the look leads to the same full
    // refresh, so there is no partial update to keep in step.
    setObjectName(u"pastilha-mcp"_s);
    connect(&_ajustes, &AjustesDaConversa::mudou, this, &PastilhaMcp::_atualizar);
    connect(&servicos.conversaAberta, &ConversaAberta::mudou, this, &PastilhaMcp::_atualizar);
    connect(&servicos.sincronia, &SincroniaDaConta::mudou, this, &PastilhaMcp::_atualizar);
    connect(&servicos.estadosMcp, &EstadosMcp::mudou, this, &PastilhaMcp::_atualizar);
    connect(&servicos.avisos, &tema::Avisos::mudou, this, &PastilhaMcp::_atualizar);
    _atualizar();
}

// Refreshes without comparing, since the same conversation can arrive with other contents;
// definirCompacto below can skip an unchanged flag.
void PastilhaMcp::definirConversa(std::optional<Conversation> conversa) {
    _conversa = std::move(conversa);
    _atualizar();
}

void PastilhaMcp::definirCompacto(bool compacto) {
    if (_compacto == compacto) return;
    _compacto = compacto;
    _atualizar();
}

// Computes all the pill's inputs anew and hands them over in one call to definir(), so nothing of
// the previous state is carried over.
void PastilhaMcp::_atualizar() {
    const qsizetype ativos = _ajustes.mcpsAtivosDe(_conversa).size();
    const bool fixo = _ajustes.mcpCravadoNaConversa(_conversa);
    Entradas e;
    e.icone = u"rede"_s;
    e.cor = QColor(mcp_conversa::kCorDaPastilha);
    e.ativo = ativos > 0;
    e.bloqueada = fixo;
    // The text appears only in the wide form and with at least one active server; otherwise the
    // pill has just its icon.
    if (!_compacto && e.ativo) e.rotulo = u"MCP"_s;
    // The pinned tip comes before the count: with two active servers and no pin the tip ends in
    // "(2)", and with a pin the number is not shown.
    if (fixo)
        e.dica = idioma::t(u"MCP fixo nesta conversa"_s);
    else if (e.ativo)
        e.dica = idioma::t(u"Escolher MCPs desta conversa"_s) + u" ("_s + QString::number(ativos) + u")"_s;
    else
        e.dica = idioma::t(u"Escolher MCPs desta conversa"_s);
    // The conversation is read when the pill is tapped, not when this closure is made, and passed
    // on as a copy, so later calls to definirConversa do not affect a chooser that is already
    // open.
    QPointer<PastilhaMcp> eu = this;
    e.aoTocar = [eu] {
        if (!eu) return;
        assincrono::soltar(mcp_conversa::abrirSeletorMcpDaConversa(eu, eu->_conversa, eu->_servicos),
                           u"[mcp] seletor: "_s);
    };
    definir(std::move(e));
}
