/*
 * Builds the account block as a tree of plain widgets and replaces the whole tree on a rebuild
 * instead of updating single labels. A build takes one snapshot of the session and the providers
 * through ler, then entradas and ferramentas turn that snapshot into rows, with the page map
 * deciding which entries exist. Tapping the header flips _expandido and rebuilds; tapping an entry
 * goes through _abrir, which emits escolheu, opens the page and starts a refresh of the session.
 * The team page sits in a process-wide slot that has to be filled before paginasDoSistema runs,
 * because the map takes a copy of it.
 */
#include "ui/navegacao/menu_da_conta.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/ajustes/settings_page.h"
#include "ui/automacoes_lumora_page/automacoes_lumora_page.h"
#include "ui/base/avatares.h"
#include "ui/base/componentes.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/conta/entrar.h"
#include "ui/conta/uso_page.h"
#include "ui/habilidades_page/habilidades_page.h"
#include "ui/navegacao/lumora_rail.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace menu_da_conta {

namespace {
// The single slot behind definirPaginaDaEquipe and paginasDoSistema. It is a local static, so it
// exists from the first call on, whichever of the two comes first, and it starts empty.
std::function<QWidget*()>& paginaDaEquipe() {
    static std::function<QWidget*()> pagina;
    return pagina;
}
} // namespace

// Replaces the slot for later calls of paginasDoSistema. A map built earlier keeps what it copied,
// and an empty function takes the page out of later maps.
void definirPaginaDaEquipe(std::function<QWidget*()> pagina) {
    paginaDaEquipe() = std::move(pagina);
}

// The lambdas delay each page until its entry is opened, so making the map builds no widget.
// "biblioteca" and "avisos" are not filled in here, so a block using this map shows neither unless
// the host adds them. "conta" and "configuracoes" both lead to SettingsPage with the same "conta"
// argument.
PaginasDaConta paginasDoSistema() {
    PaginasDaConta p;
    if (paginaDaEquipe()) p.insert(QStringLiteral("equipe"), paginaDaEquipe());
    p.insert(QStringLiteral("conta"), [] { return new SettingsPage(QStringLiteral("conta")); });
    p.insert(QStringLiteral("uso"), [] { return new UsoPage; });
    p.insert(QStringLiteral("configuracoes"), [] { return new SettingsPage(QStringLiteral("conta")); });
    p.insert(QStringLiteral("automacoes"), [] { return AutomacoesLumoraPage::doSistema(); });
    p.insert(QStringLiteral("habilidades"), [] { return HabilidadesPage::doSistema(); });
    return p;
}

// Order on screen is the order of the calls below. Each call looks its key up in `paginas` and
// appends a row only when a page is found, so the conditions on `l` can hide an offered page but
// cannot show one the host lacks.
QList<EntradaDaConta> entradas(const LeituraDaConta& l, const PaginasDaConta& paginas) {
    QList<EntradaDaConta> r;
    const auto entrada = [&](const char* chave, const char* icone, const char* rotulo, QString direita = {}) {
        const auto it = paginas.constFind(QString::fromLatin1(chave));
        // A key present with an empty function counts as not offered; kept, it would throw
        // std::bad_function_call when the entry is opened.
        if (it == paginas.cend() || !*it) return;
        r << EntradaDaConta{QString::fromLatin1(icone), idioma::t(QString::fromUtf8(rotulo)),
                            std::move(direita), *it};
    };
    entrada("conta", "conta", "Conta");
    // Usage needs a sync provider or a house provider; the team entry needs a sync provider and an
    // account already loaded. An empty `l.uso` leaves the row in place without text on the right.
    if (l.comSync || l.provedorDaCasa) entrada("uso", "tabela", "Uso", l.uso);
    if (l.comSync && l.conta) entrada("equipe", "grupos", "Equipe");
    entrada("biblioteca", "imagem", "Biblioteca");
    entrada("habilidades", "ferramenta", "Habilidades");
    // With 3 unread notices the row gets the "sinoAtivo" icon and "3" on the right; with 0 it gets
    // "sino" and nothing on the right.
    entrada("avisos", l.naoLidas > 0 ? "sinoAtivo" : "sino", "Meus avisos",
            l.naoLidas > 0 ? QString::number(l.naoLidas) : QString());
    entrada("automacoes", "relogio", "Automações");
    entrada("configuracoes", "ajustes", "Configurações", QStringLiteral("Ctrl+,"));
    return r;
}

// Empty while no account is loaded and for an admin, which also drops the "FERRAMENTAS" heading,
// since reconstruir adds the heading only for a list with items.
QList<ZuAtalho> ferramentas(const LeituraDaConta& l) {
    if (!l.conta || l.souAdmin) return {};
    return l.conta->shortcuts;
}

// Maps the names the account's shortcuts use to the app's own icon names. An unknown or empty name
// falls back to "abrirFora", so a new shortcut still gets an icon.
QString iconeDoAtalho(const QString& icone) {
    if (icone == u"eventos") return QStringLiteral("premio");
    if (icone == u"painel") return QStringLiteral("abas");
    if (icone == u"agentes") return QStringLiteral("hub");
    if (icone == u"cliente") return QStringLiteral("artigo");
    return QStringLiteral("abrirFora");
}

// The id follows the interface language: the same entry has another id once its label is
// translated differently. With the label "Uso" the result is "conta-Uso".
QString idDaTela(const QString& rotuloTraduzido) {
    return QStringLiteral("conta-") + rotuloTraduzido;
}

} // namespace menu_da_conta

using namespace menu_da_conta;

namespace menu_da_conta {

// Copies everything into plain values, so one build works from a single reading even if the
// session changes later. A missing usage text becomes an empty string, and the two providers are
// reduced to whether they exist.
LeituraDaConta ler(const SessaoDaConta& sessao, const Provedores& provedores) {
    LeituraDaConta l;
    l.conta = sessao.conta();
    l.naoLidas = sessao.naoLidas();
    l.uso = sessao.usoNaBandeja().value_or(QString());
    l.comSync = provedores.provedorDaSincronia().has_value();
    l.provedorDaCasa = provedores.provedorDaCasa().has_value();
    l.souAdmin = sessao.souAdmin();
    l.convidado = entrar::ehConvidado(provedores, sessao);
    return l;
}

} // namespace menu_da_conta

namespace {

// The account loaded again, its answer left to the session.
QCoro::Task<> recarregarConta(SessaoDaConta& sessao) {
    // Awaiting here drops the answer and leaves a Task<> that _abrir can hand to soltar. The
    // coroutine keeps only a reference, so the session has to outlive the load.
    co_await sessao.carregarConta(true);
}

// The account's name and the server's shortcuts come from outside: plain text.
QLabel* texto(const QString& t, double pontos, const QColor& cor, QWidget* pai, int peso = QFont::Normal) {
    // Goes through rotuloDeTexto so that markup in a name is not rendered. Size, weight and colour
    // are set on copies of the label's font and palette and written back, because font() and
    // palette() return values that cannot be edited in place.
    QLabel* l = componentes::rotuloDeTexto(t, pai);
    QFont f = l->font();
    f.setPointSizeF(pontos);
    f.setWeight(QFont::Weight(peso));
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
    return l;
}

// A row that reports a press released over it.
class LinhaTocavel : public QWidget {
public:
    explicit LinhaTocavel(std::function<void()> aoTocar, QWidget* pai = nullptr)
        : QWidget(pai), _aoTocar(std::move(aoTocar)) {
        // A plain QWidget subclass paints a style sheet background only with WA_StyledBackground,
        // and WA_Hover makes it repaint as the pointer enters and leaves. The ":hover" rules of
        // the rows depend on both.
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover, true);
        setAttribute(Qt::WA_StyledBackground, true);
    }

protected:
    // Qt sends the release to the widget that took the press, even when the pointer has moved off
    // it. The rect() test therefore lets the person cancel a tap by dragging away before letting
    // go.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && _aoTocar) _aoTocar();
    }

private:
    std::function<void()> _aoTocar;
};

} // namespace

// Holds the session and the providers by reference, so both must outlive the block, while the page
// map is its own. The column layout has to exist before reconstruir, which fills it.
MenuDaConta::MenuDaConta(PaginasDaConta paginas, SessaoDaConta& sessao, const Provedores& provedores,
                         QWidget* pai)
    : QWidget(pai), _sessao(sessao), _provedores(provedores), _paginas(std::move(paginas)) {
    setObjectName(QStringLiteral("menu-da-conta"));
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 4, 0, 6);
    _coluna->setSpacing(0);
    reconstruir();
}

// The state lives in the member, not in the widgets, so it survives a rebuild asked for from
// outside.
void MenuDaConta::alternar() {
    _expandido = !_expandido;
    reconstruir();
}

// Empties the column and builds it again from a fresh reading and the current theme colours. While
// collapsed it stops after the header row, so the entries and shortcuts are not created at all.
void MenuDaConta::reconstruir() {
    while (QLayoutItem* item = _coluna->takeAt(0)) {
        // Has to be deleteLater: when alternar runs, the header row being replaced is still inside
        // its own mouseReleaseEvent, and an immediate delete would destroy it and its callback in
        // mid-call. The layout item is no longer owned by the layout after takeAt, so it is
        // deleted by hand.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const tema::Cores& c = tema::atual().cores();
    const LeituraDaConta l = ler(_sessao, _provedores);

    // The header row.
    auto* cabecalho = new LinhaTocavel([this] { alternar(); }, this);
    cabecalho->setObjectName(QStringLiteral("cabecalho-da-conta"));
    cabecalho->setStyleSheet(
        QStringLiteral("#cabecalho-da-conta:hover { background: %1; }").arg(tema::css(c.hover)));
    auto* fila = new QHBoxLayout(cabecalho);
    fila->setContentsMargins(14, 6, 10, 6);
    fila->setSpacing(10);
    // The avatar with room above and to the right for the unread badge.
    auto* lugarDoAvatar = new QWidget(cabecalho);
    lugarDoAvatar->setFixedSize(36, 34);
    // Presses on the avatar pass through to the header row, so tapping it expands the block too.
    lugarDoAvatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* avatar = new AvatarUsuario(28, lugarDoAvatar);
    avatar->move(0, 4);
    avatar->definir(QImage(), l.conta ? l.conta->name : QString());
    if (l.naoLidas > 0) {
        auto* selo = new QLabel(lumora_rail::rotuloDoSelo(l.naoLidas).value_or(QString()), lugarDoAvatar);
        selo->setObjectName(QStringLiteral("nao-lidas"));
        selo->setAlignment(Qt::AlignCenter);
        QFont f = selo->font();
        f.setPixelSize(9);
        f.setBold(true);
        selo->setFont(f);
        selo->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:7px;padding:0 3px;")
                                .arg(tema::css(c.erro), tema::css(c.naErro)));
        // Measured only after the font and the padding are set, since both change the width. The
        // badge is then at least 14 wide and held to the right edge of the 36 px box: a width of
        // 11 becomes 14 and sits at x = 22, a width of 20 sits at x = 16.
        selo->adjustSize();
        selo->setMinimumWidth(14);
        selo->setFixedHeight(14);
        selo->resize(std::max(14, selo->width()), 14);
        selo->move(36 - selo->width(), 0);
    }
    fila->addWidget(lugarDoAvatar, 0, Qt::AlignVCenter);

    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    auto* linhaDoNome = new QHBoxLayout;
    linhaDoNome->setSpacing(7);
    // A name of only spaces counts as missing and shows "Perfil"; any other name is shown as it
    // came, spaces included.
    const QString nome =
        l.conta && !l.conta->name.trimmed().isEmpty() ? l.conta->name : idioma::t(QStringLiteral("Perfil"));
    auto* rotuloDoNome = texto(nome, 14, c.naSuperficie, cabecalho, QFont::DemiBold);
    rotuloDoNome->setObjectName(QStringLiteral("nome"));
    rotuloDoNome->setMinimumWidth(0);
    rotuloDoNome->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    linhaDoNome->addWidget(rotuloDoNome);
    const QString papel = lumora_rail::seloDaConta(l.conta);
    if (!papel.isEmpty()) {
        const lumora_rail::VisualDoSelo visual = lumora_rail::visualDoSelo(l.conta);
        const QColor cor = QColor::fromRgba(visual.cor);
        QLabel* selo = componentes::rotuloDeTexto({}, cabecalho);
        selo->setObjectName(QStringLiteral("papel"));
        selo->setText(papel);
        QFont f = selo->font();
        f.setPixelSize(10);
        f.setBold(true);
        selo->setFont(f);
        QColor fundo = cor;
        // The badge background is its text colour at 14% opacity, so one colour from visualDoSelo
        // sets both.
        fundo.setAlphaF(0.14);
        selo->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:6px;padding:1px 6px;")
                                .arg(tema::css(fundo), tema::css(cor)));
        linhaDoNome->addWidget(selo, 0, Qt::AlignVCenter);
    }
    linhaDoNome->addStretch(1);
    textos->addLayout(linhaDoNome);
    if (!l.comSync) {
        auto* sub = texto(idioma::t(QStringLiteral("modo local")), 11.5, c.naSuperficieVariante, cabecalho);
        sub->setObjectName(QStringLiteral("modo-local"));
        textos->addWidget(sub);
    }
    fila->addLayout(textos, 1);
    if (l.convidado) {
        auto* entrarBotao = new QPushButton(idioma::t(QStringLiteral("Entrar")), cabecalho);
        entrarBotao->setObjectName(QStringLiteral("gaveta-entrar"));
        entrarBotao->setFlat(true);
        entrarBotao->setCursor(Qt::PointingHandCursor);
        entrarBotao->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 6px;"
                                                  " font-weight: 600; }")
                                       .arg(tema::css(c.primaria)));
        connect(entrarBotao, &QPushButton::clicked, this, [this] {
            // The window is taken before the signal, because whoever listens to escolheu may close
            // the drawer. The QPointer turns null if the window itself goes away.
            QPointer<QWidget> janela = window();
            Q_EMIT escolheu();
            // The lambda takes the window as a parameter and captures nothing: parameters are
            // copied into the coroutine's frame, while captures would die with the temporary
            // lambda at the end of this statement, with the sign-in still running.
            assincrono::soltar(
                [](QPointer<QWidget> j) -> QCoro::Task<> { co_await entrar::abrirEntrar(j); }(janela),
                QStringLiteral("[conta] entrar: "));
        });
        fila->addWidget(entrarBotao, 0, Qt::AlignVCenter);
    }
    auto* seta = new QLabel(cabecalho);
    seta->setObjectName(QStringLiteral("seta"));
    seta->setPixmap(
        recursos::iconeDaInterface(_expandido ? QStringLiteral("seta_cima") : QStringLiteral("seta_baixo"),
                                   c.naSuperficieVariante)
            .pixmap(20, 20));
    fila->addWidget(seta, 0, Qt::AlignVCenter);
    _coluna->addWidget(cabecalho);
    if (!_expandido) return;

    // The entries, in a scroll area at most 42% of the window's height.
    auto* rolagem = new QScrollArea(this);
    rolagem->setObjectName(QStringLiteral("entradas-da-conta"));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* caixa = new QWidget;
    caixa->setObjectName(QStringLiteral("caixa-da-conta"));
    auto* coluna = new QVBoxLayout(caixa);
    coluna->setContentsMargins(0, 2, 0, 2);
    coluna->setSpacing(0);
    // Captures by reference, so it may be used only during this build. `chave` doubles as the
    // object name and the style sheet selector, which is why callers pass numbered names such as
    // "conta-entrada-0" and not translated labels.
    const auto linhaDensa = [&](const QString& chave, const QString& icone, const QString& rotulo,
                                const QString& direita, std::function<void()> aoTocar) {
        auto* linha = new LinhaTocavel(std::move(aoTocar), caixa);
        linha->setObjectName(chave);
        linha->setStyleSheet(QStringLiteral("#%1:hover { background: %2; }").arg(chave, tema::css(c.hover)));
        auto* f = new QHBoxLayout(linha);
        f->setContentsMargins(28, 7, 16, 7);
        f->setSpacing(12);
        auto* i = new QLabel(linha);
        i->setPixmap(recursos::iconeDaInterface(icone, c.primaria).pixmap(19, 19));
        f->addWidget(i);
        f->addWidget(texto(rotulo, 13.5, c.naSuperficie, linha), 1);
        if (!direita.isEmpty()) {
            auto* d = texto(direita, 11.5, c.naSuperficieVariante, linha);
            d->setObjectName(QStringLiteral("direita"));
            f->addWidget(d);
        }
        return linha;
    };
    int n = 0;
    // The tap handler copies the entry, because the list returned by entradas is gone once the
    // loop ends.
    for (const EntradaDaConta& e : entradas(l, _paginas))
        coluna->addWidget(linhaDensa(QStringLiteral("conta-entrada-") + QString::number(n++), e.icone,
                                     e.rotulo, e.direita, [this, e] { _abrir(e); }));
    const QList<ZuAtalho> atalhos = ferramentas(l);
    if (!atalhos.isEmpty()) {
        auto* titulo =
            texto(idioma::t(QStringLiteral("FERRAMENTAS")), 10, c.naSuperficieVariante, caixa, QFont::Bold);
        titulo->setObjectName(QStringLiteral("ferramentas"));
        QFont f = titulo->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        titulo->setFont(f);
        titulo->setContentsMargins(28, 10, 16, 4);
        coluna->addWidget(titulo);
        int k = 0;
        for (const ZuAtalho& a : atalhos) {
            const QString url = a.url;
            // The address is checked when the row is tapped, so a shortcut with a refused address
            // is still listed but opens nothing. A shortcut does not emit escolheu, unlike an
            // entry.
            auto* linha = new LinhaTocavel(
                [url] {
                    // Only web addresses leave for the browser.
                    if (lumora_rail::enderecoAceito(url)) abrir_externo::abrir(QUrl(url));
                },
                caixa);
            linha->setObjectName(QStringLiteral("atalho-") + QString::number(k++));
            linha->setStyleSheet(
                QStringLiteral("#%1:hover { background: %2; }").arg(linha->objectName(), tema::css(c.hover)));
            auto* f2 = new QHBoxLayout(linha);
            f2->setContentsMargins(28, 6, 16, 6);
            f2->setSpacing(12);
            auto* i = new QLabel(linha);
            i->setPixmap(recursos::iconeDaInterface(iconeDoAtalho(a.icone), c.primaria).pixmap(19, 19));
            f2->addWidget(i);
            auto* tx = new QVBoxLayout;
            tx->setSpacing(0);
            tx->addWidget(texto(a.titulo, 13.5, c.naSuperficie, linha));
            if (!a.descricao.isEmpty()) {
                auto* d = texto(a.descricao, 11, c.naSuperficieVariante, linha);
                // With an Ignored width a long description does not widen the row; it gets the
                // space that is left. The horizontal scroll bar is off, so extra width could not
                // be reached.
                d->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                tx->addWidget(d);
            }
            f2->addLayout(tx, 1);
            auto* fora = new QLabel(linha);
            fora->setPixmap(recursos::iconeDaInterface(QStringLiteral("abrirFora"), c.naSuperficieVariante)
                                .pixmap(14, 14));
            f2->addWidget(fora);
            coluna->addWidget(linha);
        }
    }
    coluna->addStretch();
    // Comes after the rows are in place, as QScrollArea expects a widget that already has its
    // layout. It also takes ownership of `caixa`, which was created without a parent.
    rolagem->setWidget(caixa);
    const QWidget* janela = window();
    const int limite = int((janela ? janela->height() : 700) * 0.42);
    // Equal minimum and maximum fix the height. In a window 800 high the limit is 336: content of
    // 250 gives 254 and needs no scrolling, content of 500 gives 336 and scrolls.
    rolagem->setMaximumHeight(std::min(limite, caixa->sizeHint().height() + 4));
    rolagem->setMinimumHeight(std::min(limite, caixa->sizeHint().height() + 4));
    _coluna->addWidget(rolagem);
}

// Copies the id, the page function and the window before emitting escolheu, so that opening the
// page does not depend on the row that was tapped.
void MenuDaConta::_abrir(const EntradaDaConta& entrada) {
    const QString id = idDaTela(entrada.rotulo);
    const std::function<QWidget*()> pagina = entrada.pagina;
    QPointer<QWidget> contexto = window();
    // The sliding drawer closes first; the page opens in the layout or as a page of its own.
    Q_EMIT escolheu();
    tela_no_layout::abrirTela(contexto, id, pagina, std::nullopt, Navegador::atual());
    // Both loads are started without waiting for them, and their results reach the labels at the
    // next reconstruir. `_sessao` is read through this block, so the block must still exist when
    // the escolheu listeners return.
    assincrono::soltar(_sessao.atualizarNaoLidas(), QStringLiteral("[conta] avisos: "));
    assincrono::soltar(recarregarConta(_sessao), QStringLiteral("[conta] conta: "));
}
