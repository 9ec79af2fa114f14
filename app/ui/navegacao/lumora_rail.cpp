/*
 * Builds the narrow vertical rail of destination buttons and its footer, and decides what the
 * account and admin menus offer. Free functions work out plain data (visible destinations, badges,
 * menu items, accepted addresses) from their arguments, and the widget turns that data into
 * buttons. Changes in the session, providers, theme, open screens, missions or inbox do not patch
 * buttons: they empty a layout and build it again, so a button pointer lasts only until the next
 * rebuild. Menu choices travel back through coroutines that may outlive the rail, which is why
 * they hold guarded pointers and check them after waiting.
 */
#include "ui/navegacao/lumora_rail.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/contagem_nao_lidas.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "mensagens/mensagens_estado.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/avatares.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/conta/entrar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace lumora_rail {

// Turns the counter's empty label into nullopt, so callers can test the optional and create no
// badge at all instead of an empty pill.
std::optional<QString> rotuloDoSelo(int quantidade) {
    QString rotulo = contagem_nao_lidas::rotuloDoContador(quantidade);
    if (rotulo.isEmpty()) return std::nullopt;
    return rotulo;
}

// The variant bound to the application's services. It takes no arguments, so its address can serve
// directly as a missoesAtivas callback.
int missoesParaAcompanhar() {
    return missoesParaAcompanharEm(servicos::missoesLongas(), servicos::tarefas());
}

// Counts the missions that are running or waiting for a task, the network or SSH, and of those
// only the ones whose conversation is visible. Three such missions with one in a hidden
// conversation give 2. Any other state falls to the default and adds nothing.
int missoesParaAcompanharEm(const MissoesLongas& missoes, const Tarefas& tarefas) {
    int n = 0;
    for (const MissaoLonga& m : missoes.tudo()) {
        switch (m.estado) {
        case EstadoMissaoLonga::ativa:
        case EstadoMissaoLonga::aguardandoTarefa:
        case EstadoMissaoLonga::aguardandoRede:
        case EstadoMissaoLonga::aguardandoSsh:
            if (tarefas.conversaVisivel(m.conversaId)) ++n;
            break;
        default:
            break;
        }
    }
    return n;
}

// The order of the list is the order on screen. Full mode with 2 missions and no messages gives
// inicio, biblioteca, tarefas, conexoes, personalizar, iaLocal, ajustes; simple mode with messages
// gives inicio, biblioteca, mensagens, ajustes. _montarDestinos relies on conexoes coming right
// after the spot of tarefas, because it puts the tasks placeholder just before conexoes, and on
// ajustes coming last.
QList<DestinoDoTrilho> destinosVisiveis(bool modoSimples, int missoes, bool comMensagens) {
    QList<DestinoDoTrilho> r{DestinoDoTrilho::inicio, DestinoDoTrilho::biblioteca};
    if (!modoSimples) {
        if (missoes > 0) r << DestinoDoTrilho::tarefas;
        r << DestinoDoTrilho::conexoes << DestinoDoTrilho::personalizar << DestinoDoTrilho::iaLocal;
    }
    if (comMensagens) r << DestinoDoTrilho::mensagens;
    r << DestinoDoTrilho::ajustes;
    return r;
}

// Tells whether the host supplied a callback for the destination; an empty std::function converts
// to false. A new enumerator needs a case here, otherwise it reaches the final return and its
// button is never shown.
bool temChamada(const ChamadasDoTrilho& chamadas, DestinoDoTrilho destino) {
    switch (destino) {
    case DestinoDoTrilho::inicio:
        return bool(chamadas.aoInicio);
    case DestinoDoTrilho::biblioteca:
        return bool(chamadas.aoBiblioteca);
    case DestinoDoTrilho::tarefas:
        return bool(chamadas.aoTarefas);
    case DestinoDoTrilho::conexoes:
        return bool(chamadas.aoConexoes);
    case DestinoDoTrilho::personalizar:
        return bool(chamadas.aoPersonalizar);
    case DestinoDoTrilho::iaLocal:
        return bool(chamadas.aoIaLocal);
    case DestinoDoTrilho::mensagens:
        return bool(chamadas.aoMensagens);
    case DestinoDoTrilho::ajustes:
        return bool(chamadas.aoAjustes);
    }
    return false;
}

// Stable, untranslated keys. _botao appends them to "trilho-" to form object names, which
// chavesDosBotoes returns, so changing one changes the name a button is found by.
QString nomeDoDestino(DestinoDoTrilho destino) {
    switch (destino) {
    case DestinoDoTrilho::inicio:
        return QStringLiteral("inicio");
    case DestinoDoTrilho::biblioteca:
        return QStringLiteral("biblioteca");
    case DestinoDoTrilho::tarefas:
        return QStringLiteral("tarefas");
    case DestinoDoTrilho::conexoes:
        return QStringLiteral("conexoes");
    case DestinoDoTrilho::personalizar:
        return QStringLiteral("personalizar");
    case DestinoDoTrilho::iaLocal:
        return QStringLiteral("iaLocal");
    case DestinoDoTrilho::mensagens:
        return QStringLiteral("mensagens");
    case DestinoDoTrilho::ajustes:
        return QStringLiteral("ajustes");
    }
    return QString();
}

// The manager role is tested first, so an account whose papel is "gerente" reads as manager even
// if its plan is "admin". An ordinary account and no account both give an empty string, which the
// menu header treats as no detail line.
QString seloDaConta(const std::optional<ZuAccount>& conta) {
    if (!conta) return QString();
    if (conta->papel == u"gerente") return idioma::t(QStringLiteral("gerente"));
    if (conta->papel == u"admin" || conta->plan == u"admin") return QStringLiteral("admin");
    return QString();
}

// Decides whether the footer gets the administration button. A role of admin or manager is enough,
// and so is an admin plan whatever the role; a missing account is never admin.
bool souAdmin(const std::optional<ZuAccount>& conta) {
    return conta && (conta->papel == u"admin" || conta->papel == u"gerente" || conta->plan == u"admin");
}

// Picks colour and icon from role or plan, with admin tested before manager. An empty icon means
// the caller chooses its own; the footer uses "chave" for it.
VisualDoSelo visualDoSelo(const std::optional<ZuAccount>& conta) {
    const auto e = [&](const char* v) {
        return conta && (conta->papel == QLatin1String(v) || conta->plan == QLatin1String(v));
    };
    if (e("admin")) return {0xFFDC2626, QStringLiteral("escudo")};
    if (e("gerente")) return {0xFFD97706, QStringLiteral("conta")};
    return {0xFF64748B, QString()};
}

// Builds the account menu from top to bottom as plain data. Positions matter, since a page is
// later chosen by its index in this list with header and dividers counted. For a guest with two
// entries and no sync the list is header, divider, Entrar, Criar conta, divider, entry, entry, so
// the first page sits at index 5.
QList<ItemDaConta> itensDoMenuConta(bool convidado, const std::optional<ZuAccount>& conta, bool comSync,
                                    const QList<menu_da_conta::EntradaDaConta>& entradas) {
    using Tipo = ItemDaConta::Tipo;
    QList<ItemDaConta> r;
    ItemDaConta cabecalho;
    cabecalho.tipo = Tipo::cabecalho;
    cabecalho.habilitado = false;
    // The title falls back in order: the account's name if it is not empty, then the guest word,
    // then a generic one.
    cabecalho.titulo = conta && !conta->name.isEmpty() ? conta->name
                       : convidado                     ? idioma::t(QStringLiteral("Convidado"))
                                                       : idioma::t(QStringLiteral("Conta"));
    // "modo local" depends on there being no account, not on the guest flag. An account without a
    // special role gets an empty detail here.
    cabecalho.detalhe = !conta ? idioma::t(QStringLiteral("modo local")) : seloDaConta(conta);
    r << cabecalho << ItemDaConta{Tipo::divisor};
    const auto entrada = [](const QString& titulo, const QString& icone, AcaoDaConta acao) {
        ItemDaConta i;
        i.titulo = titulo;
        i.icone = icone;
        i.acao = acao;
        return i;
    };
    if (convidado) {
        ItemDaConta entrar =
            entrada(idioma::t(QStringLiteral("Entrar")), QStringLiteral("entrar"), AcaoDaConta::entrar);
        entrar.detalhe = idioma::t(QStringLiteral("Sincronize suas conversas e libere mais ferramentas."));
        entrar.destaque = true;
        r << entrar;
        r << entrada(idioma::t(QStringLiteral("Criar conta")), QStringLiteral("pessoas"),
                     AcaoDaConta::criarConta);
        r << ItemDaConta{Tipo::divisor};
    }
    // These items carry a page and no action, which is how the menu later tells them from Entrar,
    // Criar conta and Sair.
    for (const menu_da_conta::EntradaDaConta& e : entradas) {
        ItemDaConta i;
        i.titulo = e.rotulo;
        i.icone = e.icone;
        i.dica = e.direita;
        i.pagina = e.pagina;
        r << i;
    }
    // Signing out is offered only when sync is on, behind its own divider and marked as dangerous
    // so it is drawn in the error colour.
    if (comSync) {
        r << ItemDaConta{Tipo::divisor};
        ItemDaConta sair =
            entrada(idioma::t(QStringLiteral("Sair")), QStringLiteral("entrar"), AcaoDaConta::sair);
        sair.perigo = true;
        r << sair;
    }
    return r;
}

// The platform's own entry always comes first, so the list is never empty even without account
// shortcuts. Titles and descriptions stay untranslated here; _abrirMenuAdmin translates them when
// it shows them.
QList<AcaoDoMenuAdmin> ferramentasAdmin(const QList<ZuAtalho>& atalhos) {
    QList<AcaoDoMenuAdmin> r;
    r << AcaoDoMenuAdmin{QStringLiteral("DoDid"),
                         QStringLiteral(TEXTO_TRADUZIVEL("Brivola, produtores e financeiro")),
                         QStringLiteral("radar"),
                         {},
                         enderecoDaPlataforma};
    for (const ZuAtalho& a : atalhos) {
        // Skips a shortcut that repeats the fixed first entry, and those whose address contains
        // "/painel/". The first test is an exact string comparison, so the same address written
        // with an extra slash counts as a different one.
        if (a.url == enderecoDaPlataforma || a.url.contains(u"/painel/")) continue;
        // The icon key of a shortcut maps to one of the interface's icons; an unknown or empty key
        // keeps the link icon.
        QString icone = QStringLiteral("link");
        if (a.icone == u"eventos")
            icone = QStringLiteral("artigo");
        else if (a.icone == u"painel")
            icone = QStringLiteral("radar");
        else if (a.icone == u"agentes")
            icone = QStringLiteral("cerebro");
        else if (a.icone == u"cliente")
            icone = QStringLiteral("documento");
        r << AcaoDoMenuAdmin{a.titulo, a.descricao, icone, {}, a.url};
    }
    return r;
}

bool enderecoAceito(const QString& url) {
    const QUrl u(url, QUrl::StrictMode);
    return u.isValid() && (u.scheme() == u"https" || u.scheme() == u"http") && !u.host().isEmpty();
}

// Uses the title as stored, before translation, so a screen keeps the same id when the language
// changes.
QString idDaTelaAdmin(const AcaoDoMenuAdmin& acao) {
    return QStringLiteral("admin-") + acao.titulo;
}

} // namespace lumora_rail

namespace {

// The settings hub standing as a page of its own on a wide window shows this rail at its left,
// with the settings destination lit; the hub says what home and the tasks button do there.
[[maybe_unused]] const bool trilhoDosAjustes = [] {
    // Runs during static initialization and leaves a factory with the settings page, which can
    // then create this rail without naming its class. The constant's value has no use; it exists
    // so that the lambda runs.
    settings_page::fabricaDoTrilho() = [](QWidget* pai, SessaoDaConta& sessao, Provedores& provedores,
                                          std::function<void()> aoInicio,
                                          std::function<void()> aoTarefas) -> QWidget* {
        ChamadasDoTrilho c;
        c.aoInicio = std::move(aoInicio);
        // An empty action, not a missing one: temChamada would drop the settings button if this
        // were unset, and the lit destination would vanish. Pressing it does nothing, as the hub
        // is already open.
        c.aoAjustes = [] {};
        c.aoTarefas = std::move(aoTarefas);
        // Without this count the rail would take the missions as 0 and never list the tasks
        // button. The callbacks left unset keep library, connections, customise, local AI and
        // messages off this rail.
        c.missoesAtivas = &lumora_rail::missoesParaAcompanhar;
        return new LumoraRail(DestinoDoTrilho::ajustes, false, std::move(c), sessao, provedores, pai);
    };
    return true;
}();

} // namespace

using namespace lumora_rail;

namespace {

constexpr int larguraDoTrilho = 55;

using componentes::comAlfa;

// A small count or dot over the corner of a button.
QLabel* seloSobre(QWidget* botao, const QString& texto, const QString& chave) {
    // The badge is a child of the button, so it goes away with it. The button must already have
    // its final size, because the position is worked out once from its width and does not follow
    // later changes.
    auto* selo = new QLabel(texto, botao);
    selo->setObjectName(chave);
    selo->setAlignment(Qt::AlignCenter);
    QFont f = selo->font();
    f.setPixelSize(9);
    f.setBold(true);
    selo->setFont(f);
    selo->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:7px;padding:0 3px;")
                            .arg(tema::css(QColor::fromRgba(tema::fixas::pilulaNaoLidas)),
                                 tema::css(QColor::fromRgba(tema::fixas::textoNaPilula))));
    // Size first, position after: the minimum of 14 keeps a single digit round, with a height of
    // 14 and a radius of 7. On a button 40 wide, a badge 14 wide lands at x = 40 - 14 - 1 = 25.
    selo->adjustSize();
    selo->setMinimumWidth(14);
    selo->setFixedHeight(14);
    selo->move(botao->width() - selo->width() - 1, 1);
    // Lets a press on the badge reach the button underneath.
    selo->setAttribute(Qt::WA_TransparentForMouseEvents);
    return selo;
}

} // namespace

// Lays out two stacks, destinations at the top and footer at the bottom, fills both, then
// subscribes to whatever can change them. The session, the providers and the objects behind the
// services are used by reference for the rail's whole life, so they must outlive it.
LumoraRail::LumoraRail(DestinoDoTrilho destinoAtual, bool modoSimples, ChamadasDoTrilho chamadas,
                       SessaoDaConta& sessao, const Provedores& provedores, QWidget* pai,
                       ServicosDoTrilho servicos)
    : QWidget(pai), _sessao(sessao), _provedores(provedores), _servicos(servicos), _atual(destinoAtual),
      _modoSimples(modoSimples), _chamadas(std::move(chamadas)) {
    setObjectName(QStringLiteral("lumora-trilho-desktop"));
    setFixedWidth(larguraDoTrilho);
    // A subclass of QWidget does not paint a style sheet background without this attribute. The
    // selector by object name keeps the colour from spreading to the children.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#lumora-trilho-desktop { background: %1; }")
                      .arg(tema::css(tema::atual().cores().containerMaisBaixo)));
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 5, 0, 8);
    coluna->setSpacing(4);
    _destinos = new QVBoxLayout;
    _destinos->setSpacing(4);
    coluna->addLayout(_destinos);
    coluna->addStretch(1);
    _rodape = new QVBoxLayout;
    _rodape->setSpacing(6);
    _rodape->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    coluna->addLayout(_rodape);
    _montarDestinos();
    _montarRodape();
    // The unread dot and the footer follow the account session; the guest's sign-in button
    // follows the providers; the buttons' colours follow the theme.
    const auto montarTudo = [this] {
        _montarDestinos();
        _montarRodape();
    };
    // Passing this as the context ends the connection with the rail, so the lambda that captured
    // it cannot run after its destruction.
    connect(&_sessao, &SessaoDaConta::mudou, this, montarTudo);
    connect(&_provedores, &Provedores::mudou, this, montarTudo);
    connect(&_servicos.avisos, &tema::Avisos::mudou, this, montarTudo);
    // The open in-layout screen is highlighted, and the long-tasks button follows the missions.
    connect(&_servicos.telas, &TelasNoLayout::mudou, this, &LumoraRail::_montarDestinos);
    connect(&_servicos.missoes, &MissoesLongas::mudou, this, &LumoraRail::_montarDestinos);
    // The messages button follows the inbox's count and its connected channels.
    if (_chamadas.mensagens) {
        // The inbox service is asked for only when the host gave a messages callback, so a rail
        // without messages never touches it.
        connect(&_servicos.mensagens(), &MensagensEstado::mudou, this, [this] {
            // Compares optionals, so going from no value to 0 counts as a change: the button has
            // to appear even though nothing is unread. When the value is the same, the rebuild is
            // skipped and the buttons under the pointer stay as they are.
            const std::optional<int> agora = _chamadas.mensagens();
            if (agora == _mensagensMostradas) return;
            _montarDestinos();
        });
    }
}

QStringList LumoraRail::chavesDosBotoes() const {
    // Reads the layout, so the answer follows the order on screen and leaves out old buttons still
    // awaiting deletion. The space kept for the tasks button has no object name and is skipped.
    QStringList r;
    for (int i = 0; i < _destinos->count(); ++i)
        if (QWidget* w = _destinos->itemAt(i)->widget(); w && !w->objectName().isEmpty())
            r << w->objectName();
    return r;
}

QToolButton* LumoraRail::_botao(DestinoDoTrilho destino, const QString& rotulo, const QString& icone,
                                const std::function<void()>& chamada, std::optional<QString> selo,
                                bool comPonto) {
    // Makes a fresh button for each rebuild with colours read from the current theme; it does not
    // add it to a layout, which is the caller's part.
    const tema::Cores& c = tema::atual().cores();
    const TelasNoLayout& telas = _servicos.telas;
    // While a screen is open inside the layout, its destination is lit in place of the rail's own;
    // if that screen names none, the rail's own stays lit. The constructor's connection to
    // TelasNoLayout rebuilds the buttons so this is worked out again.
    const DestinoDoTrilho destacado = telas.ativo() ? telas.destinoDestacado().value_or(_atual) : _atual;
    const bool marcado = destino == destacado;
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("trilho-") + nomeDoDestino(destino));
    b->setProperty("marcado", marcado);
    b->setFixedSize(40, 40);
    b->setIcon(recursos::iconeDaInterface(icone, marcado ? c.naSuperficie : c.naSuperficieVariante));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(rotulo);
    b->setAccessibleName(rotulo);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    b->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 10px; background: %1; }"
                       "QToolButton:hover { background: %2; }")
            .arg(tema::css(marcado ? comAlfa(c.containerMaisAlto, 0.9) : QColor(Qt::transparent)),
                 tema::css(c.hover)));
    // The callback is copied into the connection, so it stays valid while it runs even if it
    // triggers a rebuild that retires this button.
    connect(b, &QToolButton::clicked, this, [chamada] {
        if (chamada) chamada();
    });
    // Must come after setFixedSize, since seloSobre places the badge by the button's width.
    if (selo) seloSobre(b, *selo, b->objectName() + QStringLiteral("-selo"));
    // The dot only says that something is unread; the number itself is on the profile button in
    // the footer.
    if (comPonto && _sessao.naoLidas() > 0) {
        auto* ponto = new QLabel(b);
        ponto->setObjectName(QStringLiteral("trilho-inicio-ponto"));
        ponto->setFixedSize(7, 7);
        ponto->move(28, 6);
        ponto->setStyleSheet(QStringLiteral("background:%1;border-radius:3px;").arg(tema::css(c.erro)));
    }
    return b;
}

// Empties the layout and refills it from the current state. takeAt hands over the layout item,
// which must be deleted here, but not the widget, which still belongs to the rail.
void LumoraRail::_montarDestinos() {
    while (QLayoutItem* item = _destinos->takeAt(0)) {
        // Later: the button pressed may be the one that asked for this rebuild.
        if (QWidget* w = item->widget()) {
            // Hidden at once because deletion waits for the event loop; without this the old
            // buttons would stay painted alongside the new ones until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // No value means no messages button at all, while any number, 0 included, keeps it.
    // Remembering what was used lets the inbox connection tell whether a later change matters.
    const std::optional<int> mensagens = _chamadas.mensagens ? _chamadas.mensagens() : std::nullopt;
    _mensagensMostradas = mensagens;
    // A host that gives no counter is treated as having no missions.
    const int missoes = _chamadas.missoesAtivas ? _chamadas.missoesAtivas() : 0;
    const QList<DestinoDoTrilho> destinos = destinosVisiveis(_modoSimples, missoes, mensagens.has_value());
    for (DestinoDoTrilho d : destinos) {
        // A destination whose screen the host has not got is not shown: a button that opens
        // nothing only misleads.
        if (!temChamada(_chamadas, d)) continue;
        // The missions' button comes and goes with the missions: its place stays, so the
        // buttons below never move under the pointer.
        if (d == DestinoDoTrilho::conexoes && missoes <= 0 && temChamada(_chamadas, DestinoDoTrilho::tarefas)) {
            // With 0 missions this empty 40 by 40 widget sits where the tasks button would be;
            // with 1 the real button, of the same size, takes its place, so conexoes stays at the
            // same height. A host without a tasks callback gets no gap, since the button could
            // never appear.
            auto* lugar = new QWidget(this);
            lugar->setProperty("lugarDasTarefas", true);
            lugar->setFixedSize(40, 40);
            lugar->setAttribute(Qt::WA_TransparentForMouseEvents);
            _destinos->addWidget(lugar, 0, Qt::AlignHCenter);
        }
        QToolButton* b = nullptr;
        switch (d) {
        case DestinoDoTrilho::inicio:
            b = _botao(d, idioma::t(QStringLiteral("Início")), QStringLiteral("conversa"), _chamadas.aoInicio,
                       std::nullopt, true);
            break;
        case DestinoDoTrilho::biblioteca:
            b = _botao(d, idioma::t(QStringLiteral("Biblioteca da conta")), QStringLiteral("pasta"),
                       _chamadas.aoBiblioteca);
            break;
        case DestinoDoTrilho::tarefas:
            // The number goes straight into the badge: tarefas is listed only when missoes is
            // above 0, so "0" is never shown.
            b = _botao(d, idioma::t(QStringLiteral("Acompanhar tarefas")), QStringLiteral("relogio"),
                       _chamadas.aoTarefas, QString::number(missoes));
            break;
        case DestinoDoTrilho::conexoes:
            b = _botao(d, idioma::t(QStringLiteral("Conexões")), QStringLiteral("servidor"),
                       _chamadas.aoConexoes);
            break;
        case DestinoDoTrilho::personalizar:
            b = _botao(d, idioma::t(QStringLiteral("Personalizar")), QStringLiteral("brilhos"),
                       _chamadas.aoPersonalizar);
            break;
        case DestinoDoTrilho::iaLocal:
            b = _botao(d, idioma::t(QStringLiteral("IA local")), QStringLiteral("cerebro"),
                       _chamadas.aoIaLocal);
            // Called with the new button at every rebuild, so the host must decorate it each time
            // and not keep the pointer, which is retired by the next rebuild.
            if (_chamadas.seloDaIaLocal) _chamadas.seloDaIaLocal(b);
            break;
        case DestinoDoTrilho::mensagens:
            b = _botao(d, idioma::t(QStringLiteral("Mensagens")), QStringLiteral("email"),
                       _chamadas.aoMensagens, rotuloDoSelo(mensagens.value_or(0)));
            break;
        // Left for the block below, because the learn button and the divider have to enter the
        // layout before the settings button does.
        case DestinoDoTrilho::ajustes:
            break;
        }
        if (d == DestinoDoTrilho::ajustes) {
            if (_chamadas.aoAprender) {
                // A school cap over the word, the word in the rail's own narrow width.
                auto* aprender = new QToolButton(this);
                aprender->setText(idioma::t(QStringLiteral("Aprender")));
                aprender->setToolTip(aprender->text());
                aprender->setAccessibleName(aprender->text());
                aprender->setObjectName(QStringLiteral("trilho-aprender"));
                aprender->setIcon(recursos::iconeDaInterface(QStringLiteral("capelo"),
                                                             tema::atual().cores().naSuperficieVariante));
                aprender->setIconSize(QSize(20, 20));
                aprender->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                aprender->setAutoRaise(true);
                aprender->setCursor(Qt::PointingHandCursor);
                // 9 points, smaller only when the word would not fit the rail whole.
                QFont fonte = aprender->font();
                // The word may take 55 - 10 = 45 pixels. The size drops by half a point at a time
                // from 9 and stops at 6 even if the word is still too wide, so the loop always
                // ends.
                fonte.setPointSizeF(9);
                // The button's own margins take a few pixels of the rail's width.
                while (fonte.pointSizeF() > 6 &&
                       QFontMetrics(fonte).horizontalAdvance(aprender->text()) > larguraDoTrilho - 10)
                    fonte.setPointSizeF(fonte.pointSizeF() - 0.5);
                aprender->setFixedWidth(larguraDoTrilho);
                // A minimum and not a fixed height, so the icon and the text below it can take
                // more room if the font needs it.
                aprender->setMinimumHeight(48);
                // The size goes in the style sheet, which would otherwise set the font back.
                aprender->setStyleSheet(
                    QStringLiteral("QToolButton { border: none; border-radius: 10px; padding: 2px "
                                   "0; color: %1; font-size: %3pt; }"
                                   "QToolButton:hover { background: %2; }")
                        .arg(tema::css(tema::atual().cores().naSuperficieVariante),
                             tema::css(tema::atual().cores().hover))
                        .arg(fonte.pointSizeF()));
                connect(aprender, &QToolButton::clicked, this, [this] { _chamadas.aoAprender(); });
                _destinos->addWidget(aprender, 0, Qt::AlignHCenter);
            }
            // Added even when there is no learn button, so settings always stands apart from the
            // destinations above it.
            _destinos->addWidget(componentes::divisor(this));
            b = _botao(d, idioma::t(QStringLiteral("Configurações")), QStringLiteral("ajustes"),
                       _chamadas.aoAjustes);
        }
        if (b) _destinos->addWidget(b, 0, Qt::AlignHCenter);
    }
}

// Rebuilds the footer from top to bottom: sign-in for a guest, administration for an admin or
// manager, and the profile button, which is always there.
void LumoraRail::_montarRodape() {
    while (QLayoutItem* item = _rodape->takeAt(0)) {
        // Later: the button pressed may be the one that asked for this rebuild.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const tema::Cores& c = tema::atual().cores();
    if (entrar::ehConvidado(_provedores, _sessao)) {
        auto* b = new QPushButton(idioma::t(QStringLiteral("Entrar")), this);
        b->setObjectName(QStringLiteral("trilho-entrar"));
        b->setToolTip(idioma::t(QStringLiteral("Entrar")));
        b->setFlat(true);
        // The word whole in the rail's width: the icon only when both fit, a smaller size only
        // when the word alone would not.
        QFont fonte = b->font();
        fonte.setPointSizeF(10);
        fonte.setWeight(QFont::DemiBold);
        // Leaves 55 - 6 = 49 pixels for the word, which shrinks by half points from 10 down to 7
        // at the least.
        const int espaco = larguraDoTrilho - 6;
        while (fonte.pointSizeF() > 7 && QFontMetrics(fonte).horizontalAdvance(b->text()) > espaco)
            fonte.setPointSizeF(fonte.pointSizeF() - 0.5);
        // The icon needs 18 pixels, 14 for itself and 4 of room, so it appears only when the word
        // takes 31 pixels or fewer. This is tested after shrinking, with the size that will really
        // be shown, so the icon never makes the word smaller.
        if (QFontMetrics(fonte).horizontalAdvance(b->text()) + 18 <= espaco) {
            b->setIcon(recursos::iconeDaInterface(QStringLiteral("entrar"), c.primaria));
            b->setIconSize(QSize(14, 14));
        }
        b->setFixedWidth(larguraDoTrilho - 2);
        b->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 10px; color: %1; font-size: %2pt;"
                           " font-weight: 600; padding: 4px 0; min-width: 0; }")
                .arg(tema::css(c.primaria))
                .arg(fonte.pointSizeF()));
        connect(b, &QPushButton::clicked, this, [this] {
            // Starts the coroutine without waiting for it; the text is the prefix that goes with
            // this task.
            assincrono::soltar(executarAcaoDaConta(AcaoDaConta::entrar), QStringLiteral("[trilho] entrar: "));
        });
        _rodape->addWidget(b, 0, Qt::AlignHCenter);
    }
    if (souAdmin(_sessao.conta())) {
        const VisualDoSelo visual = visualDoSelo(_sessao.conta());
        auto* admin = new QToolButton(this);
        admin->setObjectName(QStringLiteral("trilho-menu-admin"));
        admin->setFixedSize(40, 40);
        admin->setIcon(recursos::iconeDaInterface(
            visual.icone.isEmpty() ? QStringLiteral("chave") : visual.icone, QColor::fromRgba(visual.cor)));
        admin->setIconSize(QSize(20, 20));
        admin->setAutoRaise(true);
        admin->setToolTip(componentes::dicaLiteral(idioma::t(QStringLiteral("Administração")) +
                                                   QStringLiteral(" · ") + seloDaConta(_sessao.conta())));
        connect(admin, &QToolButton::clicked, this, [this, admin] { _abrirMenuAdmin(admin); });
        _rodape->addWidget(admin, 0, Qt::AlignHCenter);
    }
    auto* avatar = new AvatarUsuario(30, this);
    // No picture is passed, only the account's name, or an empty one when there is no account.
    avatar->definir(QImage(), _sessao.conta() ? _sessao.conta()->name : QString());
    auto* conta = new QToolButton(this);
    conta->setObjectName(QStringLiteral("trilho-perfil"));
    conta->setFixedSize(40, 40);
    conta->setAutoRaise(true);
    conta->setToolTip(idioma::t(QStringLiteral("Conta e configurações")));
    auto* dentro = new QHBoxLayout(conta);
    // Margins of 5 around the avatar of 30 fill the 40 of the button exactly.
    dentro->setContentsMargins(5, 5, 5, 5);
    dentro->addWidget(avatar);
    // The avatar covers the middle of the button and would otherwise receive the presses meant for
    // it.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Created after the avatar, so it is stacked above it, and kept out of the inner layout, so it
    // stays in the corner where seloSobre puts it.
    if (const auto n = rotuloDoSelo(_sessao.naoLidas()))
        seloSobre(conta, *n, QStringLiteral("trilho-perfil-selo"));
    connect(conta, &QToolButton::clicked, this, [this, conta] { _abrirMenuDaConta(conta); });
    _rodape->addWidget(conta, 0, Qt::AlignHCenter);
}

// The account state is read once and used both for the items and for the entries, so the two
// cannot disagree. Pages given by the host take the place of the system's own.
QList<ItemDaConta> LumoraRail::itensDoMenu() const {
    const menu_da_conta::LeituraDaConta l = menu_da_conta::ler(_sessao, _provedores);
    const menu_da_conta::PaginasDaConta paginas =
        _chamadas.paginasDaConta ? *_chamadas.paginasDaConta : menu_da_conta::paginasDoSistema();
    return itensDoMenuConta(l.convidado, l.conta, l.comSync, menu_da_conta::entradas(l, paginas));
}

// Does nothing for an item without a page, such as the header, a divider or an action. The screen
// opens under the settings destination.
void LumoraRail::abrirPaginaDaConta(const ItemDaConta& item) {
    if (!item.pagina) return;
    tela_no_layout::abrirTela(this, menu_da_conta::idDaTela(item.titulo), item.pagina,
                              DestinoDoTrilho::ajustes, Navegador::atual(), _servicos.telas);
}

// Takes the list once and hands the same copy to the card and to the code that reads the answer.
// If the account changes while the menu is open, an index still points at the item the person saw.
void LumoraRail::_abrirMenuDaConta(QWidget* ancora) {
    const QList<ItemDaConta> itens = itensDoMenu();
    QPointer<LumoraRail> self(this);
    QPointer<QWidget> alvo(ancora);
    // The lambda captures nothing on purpose: it is a local that dies when this method returns,
    // while the coroutine lives on. Parameters taken by value are kept in the coroutine's frame;
    // captures would be left dangling at the first wait.
    auto abrindo = [](QPointer<LumoraRail> trilho, QPointer<QWidget> ancora,
                      QList<ItemDaConta> itens) -> QCoro::Task<> {
        if (!trilho || !ancora) co_return;
        // Builds the card on demand. It holds its own copy of the items, so it does not depend on
        // the coroutine's list.
        std::function<QWidget*(std::function<void(QVariant)>)> construir = [itens](
                                                                               std::function<void(QVariant)>
                                                                                   escolher) {
            const tema::Cores& c = tema::atual().cores();
            auto* cartao = new QWidget;
            cartao->setObjectName(QStringLiteral("trilho-menu-conta"));
            cartao->setMinimumWidth(248);
            cartao->setMaximumWidth(286);
            auto* coluna = new QVBoxLayout(cartao);
            coluna->setContentsMargins(6, 6, 6, 6);
            coluna->setSpacing(0);
            for (qsizetype k = 0; k < itens.size(); ++k) {
                const ItemDaConta& i = itens[k];
                if (i.tipo == ItemDaConta::Tipo::divisor) {
                    coluna->addWidget(componentes::divisor(cartao));
                    continue;
                }
                auto* b = new QPushButton(cartao);
                b->setFlat(true);
                b->setEnabled(i.habilitado);
                b->setFixedHeight(i.tipo == ItemDaConta::Tipo::cabecalho ? 62
                                                                         : (i.detalhe.isEmpty() ? 44 : 55));
                b->setObjectName(i.acao     ? QStringLiteral("conta-%1").arg(int(*i.acao))
                                 : i.pagina ? QStringLiteral("conta-pagina-") + i.titulo
                                            : QStringLiteral("conta-cabecalho"));
                // Replaces the numbered name set just above. Comparing an empty optional with a
                // value is false, so pages and the header are not affected.
                if (i.acao == AcaoDaConta::entrar) b->setObjectName(QStringLiteral("trilho-conta-entrar"));
                auto* fila = new QHBoxLayout(b);
                fila->setContentsMargins(10, 4, 10, 4);
                fila->setSpacing(12);
                // Danger wins over highlight when an item has both.
                const QColor cor = i.perigo ? c.erro : (i.destaque ? c.primaria : c.naSuperficie);
                if (!i.icone.isEmpty()) {
                    auto* icone = new QLabel(b);
                    icone->setPixmap(
                        recursos::iconeDaInterface(i.icone, i.perigo ? c.erro : c.naSuperficieVariante)
                            .pixmap(18, 18));
                    fila->addWidget(icone);
                }
                auto* textos = new QVBoxLayout;
                textos->setSpacing(1);
                // The header holds the account's name and address: plain text.
                QLabel* titulo = componentes::rotuloDeTexto(i.titulo, b);
                titulo->setObjectName(QStringLiteral("titulo"));
                QFont f = titulo->font();
                f.setPointSizeF(i.tipo == ItemDaConta::Tipo::cabecalho ? 13.5 : 13.5 * 0.75);
                f.setPixelSize(i.tipo == ItemDaConta::Tipo::cabecalho ? 15 : 13);
                f.setWeight(i.tipo == ItemDaConta::Tipo::cabecalho ? QFont::Bold
                            : i.destaque                           ? QFont::DemiBold
                                                                   : QFont::Normal);
                titulo->setFont(f);
                titulo->setStyleSheet(QStringLiteral("color:%1;").arg(tema::css(cor)));
                textos->addWidget(titulo);
                if (!i.detalhe.isEmpty()) {
                    QLabel* detalhe = componentes::rotuloDeTexto(i.detalhe, b);
                    detalhe->setObjectName(QStringLiteral("detalhe"));
                    // Only a highlighted item, here the sign-in one with its full sentence, may
                    // break its detail into more lines.
                    detalhe->setWordWrap(i.destaque);
                    detalhe->setStyleSheet(
                        QStringLiteral("color:%1;font-size:11px;").arg(tema::css(c.naSuperficieVariante)));
                    textos->addWidget(detalhe);
                }
                fila->addLayout(textos, 1);
                if (!i.dica.isEmpty()) {
                    QLabel* dica = componentes::rotuloDeTexto(i.dica, b);
                    dica->setStyleSheet(
                        QStringLiteral("color:%1;font-size:11px;").arg(tema::css(c.naSuperficieVariante)));
                    fila->addWidget(dica);
                }
                // The menu answers an action by its number, a page by its place in the list.
                if (i.acao) {
                    // Sent as an int, while a page is sent as a string. The type of the answer is
                    // what tells them apart after the wait, so the two must not be given the same
                    // type.
                    const int acao = int(*i.acao);
                    QObject::connect(b, &QPushButton::clicked, b, [escolher, acao] { escolher(acao); });
                } else if (i.pagina) {
                    // k counts dividers and the header too, so it indexes the full list directly:
                    // a page at position 5 answers "5".
                    const QString indice = QString::number(k);
                    QObject::connect(b, &QPushButton::clicked, b, [escolher, indice] { escolher(indice); });
                }
                coluna->addWidget(b);
            }
            return cartao;
        };
        // On the profile button, 40 wide, this point is 8 pixels beyond the right edge and 8 above
        // the top.
        const QPoint ponto = ancora->mapToGlobal(QPoint(48, -8));
        auto menu = menu_com_secoes::abrirCartao(ancora, ponto, std::move(construir));
        const std::optional<QVariant> escolha = co_await std::move(menu);
        // An empty answer means the menu closed without a choice. The rail may also have been
        // destroyed during the wait, so it is checked again before use.
        if (!escolha || !trilho) co_return;
        if (escolha->typeId() == QMetaType::QString) {
            // Text that is not a number would become 0, the header's position, which has no page
            // and is ignored by abrirPaginaDaConta. The range check covers everything else.
            const qsizetype indice = escolha->toString().toLongLong();
            if (indice >= 0 && indice < itens.size()) trilho->abrirPaginaDaConta(itens[indice]);
            co_return;
        }
        co_await trilho->executarAcaoDaConta(AcaoDaConta(escolha->toInt()));
    };
    assincrono::soltar(abrindo(self, alvo, itens), QStringLiteral("[trilho] conta: "));
}

// Runs an account action to its end. Signing in and creating an account share one flow, told apart
// by a flag, and nothing of the rail is used after it; signing out goes on to the confirmation
// below.
QCoro::Task<> LumoraRail::executarAcaoDaConta(AcaoDaConta acao) {
    QPointer<LumoraRail> self(this);
    switch (acao) {
    case AcaoDaConta::entrar:
    case AcaoDaConta::criarConta: {
        QWidget* contexto = this;
        co_await entrar::abrirEntrar(contexto, acao == AcaoDaConta::criarConta);
        co_return;
    }
    case AcaoDaConta::sair:
        break;
    }
    // The stay button carries no value and only the second one carries true, so the answer can be
    // tested as a plain yes.
    QList<dialogos_da_gaveta::BotaoDoDialogo> botoes{
        {idioma::t(QStringLiteral("Ficar")), std::nullopt, QStringLiteral("ficar"), false, false},
        {idioma::t(QStringLiteral("Sair")), QVariant(true), QStringLiteral("sair"), true, false}};
    auto perguntando = dialogos_da_gaveta::perguntar(
        this, idioma::t(QStringLiteral("Sair da conta?")),
        idioma::t(QStringLiteral(
            "A chave é apagada deste aparelho. As conversas já baixadas continuam aqui, e nada é "
            "apagado no servidor.")),
        std::move(botoes));
    const std::optional<QVariant> resposta = co_await std::move(perguntando);
    // Only a yes signs out; dismissing counts as no.
    if (!resposta || !resposta->toBool() || !self) co_return;
    // Goes through the guarded pointer, since the rail may have been destroyed while the question
    // was open.
    co_await self->_sessao.sairDaConta();
}

// Joins shortcuts and the host's admin screens in one list, shows them as two sections and runs
// the chosen one.
void LumoraRail::_abrirMenuAdmin(QWidget* ancora) {
    QList<AcaoDoMenuAdmin> acoes =
        ferramentasAdmin(_sessao.conta() ? _sessao.conta()->shortcuts : QList<ZuAtalho>());
    // Must be taken before the host's screens are appended, as it marks where the first section
    // ends. With 3 shortcuts and 2 screens, indexes 0 to 2 go under Atalhos and 3 and 4 under
    // Administração.
    const qsizetype atalhos = acoes.size();
    if (_chamadas.telasAdmin) acoes << _chamadas.telasAdmin();
    QList<SecaoDoMenu> secoes;
    SecaoDoMenu primeira{idioma::t(QStringLiteral("Atalhos")).toUpper(), {}};
    SecaoDoMenu segunda{idioma::t(QStringLiteral("Administração")).toUpper(), {}};
    for (qsizetype i = 0; i < acoes.size(); ++i) {
        ItemDoMenu item;
        // Only the shown text is translated; the action keeps its original title, from which
        // idDaTelaAdmin makes the screen's id.
        item.rotulo = idioma::t(acoes[i].titulo);
        item.icone = acoes[i].icone;
        // The index runs across both sections without restarting, so the answer points straight
        // into the joined list.
        item.valor = int(i);
        if (!acoes[i].descricao.isEmpty()) item.dica = idioma::t(acoes[i].descricao);
        (i < atalhos ? primeira : segunda).itens << item;
    }
    secoes << primeira << segunda;
    QPointer<LumoraRail> self(this);
    auto abrindo = [](QPointer<LumoraRail> trilho, QPointer<QWidget> ancora, QList<SecaoDoMenu> secoes,
                      QList<AcaoDoMenuAdmin> acoes) -> QCoro::Task<> {
        if (!trilho || !ancora) co_return;
        // Opens beside the button, 8 pixels past its right edge and level with its top.
        const QPoint ponto = ancora->mapToGlobal(QPoint(ancora->width() + 8, 0));
        auto menu = menuComSecoes(ancora, ponto, std::move(secoes));
        const std::optional<QVariant> escolha = co_await std::move(menu);
        if (!escolha || !trilho) co_return;
        const int i = escolha->toInt();
        // Checked against the coroutine's own copy of the list, the one the values were numbered
        // from.
        if (i < 0 || i >= acoes.size()) co_return;
        co_await trilho->executarAcaoAdmin(acoes[i]);
    };
    assincrono::soltar(abrindo(self, QPointer<QWidget>(ancora), secoes, acoes),
                       QStringLiteral("[trilho] admin: "));
}

// The action is taken by value so that it belongs to the coroutine's frame and not to the caller's
// list. A page comes before an address: when an action has both, only the page opens.
QCoro::Task<> LumoraRail::executarAcaoAdmin(AcaoDoMenuAdmin acao) {
    if (acao.pagina) {
        tela_no_layout::abrirTela(this, idDaTelaAdmin(acao), acao.pagina, std::nullopt, nullptr,
                                  _servicos.telas);
        co_return;
    }
    // An action with neither page nor address ends quietly, without a notice.
    if (acao.url.isEmpty()) co_return;
    // Addresses come from the account server: only web addresses are handed to the browser.
    const bool abriu = enderecoAceito(acao.url) && abrir_externo::abrir(QUrl(acao.url));
    // A refused address and one that failed to open give the same notice, because the short
    // circuit above leaves both as false. A hidden rail shows none.
    if (!abriu && isVisible())
        AvisoNoTopo::avisarNoTopo(this, idioma::t(QStringLiteral("Não consegui abrir este endereço.")));
    co_return;
}
