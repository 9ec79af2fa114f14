/*
 * Builds the attendant's page: tabs for the agents, for how the AI acts on each inbox, for the
 * learnings to approve and for the reports. The page holds little data of its own beyond the
 * proposals it last read; the rest comes through the services in _s, which may be unset and are
 * tested before they are called. A click starts a coroutine that opens a dialog or editor and then
 * sends the change. The lists are redrawn when the state emits mudou, when the inbox changes or
 * when the proposals are read again. Coroutines that touch the page after a co_await hold a
 * QPointer to it and test it first, since the page can be closed while they wait.
 */
#include "ui/mensagens/atendente_page.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "mensagens/atendente/atendente_estado.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/esvaziar.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/agente_editor.h"
#include "ui/mensagens/aviso_mensagens.h"
#include "ui/mensagens/relatorio_mensagens.h"
#include "ui/navegacao/contador_de_nao_lidas.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Reads one field as text. A missing field gives an empty string, so callers test isEmpty() and
// need no separate check for absence.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// Reads an array field as texts, one per element and in the same order. A missing field or one
// that is not an array gives an empty list.
QStringList textosDe(const Json& objeto, const char* chave) {
    QStringList r;
    if (const Json* v = json::campo(objeto, chave); v && v->is_array())
        for (const Json& e : *v)
            r << json::formaDeTexto(e);
    return r;
}

// A rounded card that runs its action on a click, when enabled; a disabled one is faded.
class Cartao : public QWidget {
public:
    // An empty function makes a plain card: it keeps the normal cursor and ignores clicks, as the
    // cards of proposals do, which carry their own buttons.
    explicit Cartao(std::function<void()> tocar) : _tocar(std::move(tocar)) {
        if (_tocar) setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath forma;
        forma.addRoundedRect(QRectF(rect()), 12, 12);
        // The colour is read at each paint, not kept from construction.
        p.fillPath(forma, tema::atual().cores().containerMaisAlto);
    }
    // Keeps the fading in step with setEnabled(). Qt sends EnabledChange only when the state
    // really changes, so a card that was never disabled carries no opacity effect.
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::EnabledChange) {
            auto* efeito = new QGraphicsOpacityEffect(this);
            efeito->setOpacity(isEnabled() ? 1.0 : 0.5);
            // The card takes ownership of the effect, and Qt deletes the one installed before, so
            // switching back and forth does not pile them up.
            setGraphicsEffect(efeito);
        }
        QWidget::changeEvent(e);
    }
    // Acts on the release of the left button, and only if the pointer is still over the card, so
    // dragging off it cancels the click.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (isEnabled() && _tocar && e->button() == Qt::LeftButton &&
            rect().contains(e->position().toPoint()))
            _tocar();
    }

private:
    std::function<void()> _tocar;
};

// A scrolling list whose content is centred and at most 860 wide.
QWidget* lista(const QString& nome, QVBoxLayout*& coluna) {
    // The scroll area is returned without a parent and the caller must place it in one; here
    // addTab takes it. The column to fill comes back through the reference parameter.
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(nome);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setStyleSheet(tema::atual().estiloDeRolagem());
    auto* fora = new QWidget;
    auto* centro = new QHBoxLayout(fora);
    centro->addStretch(1);
    auto* miolo = new QWidget;
    miolo->setMaximumWidth(860);
    miolo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    coluna = new QVBoxLayout(miolo);
    coluna->setContentsMargins(16, 16, 16, 16);
    coluna->setSpacing(10);
    // The 1:100:1 stretch gives the content nearly the whole width until it meets its maximum, and
    // the sides then share the rest. With 1000 to divide, the content stops at 860 and each side
    // gets 70; with 510, the split is 5, 500 and 5.
    centro->addWidget(miolo, 100);
    centro->addStretch(1);
    rolagem->setWidget(fora);
    return rolagem;
}

// The dialog of a learning's text (at most 600 characters, 2 to 6 lines): the value of the
// button pressed with the text as it stands, or none when dismissed.
struct BotaoDoAprendizado {
    // The label shown, the value handed back when the button is pressed, and whether it is drawn
    // as the filled, main button.
    QString texto;
    QString valor;
    bool preenchido = false;
};
// The parameters are taken by value because the coroutine outlives the call's arguments while the
// panel is open. Each button closes the panel with its own value, a cancel button included, so
// callers must look at the value and not only at whether there is a result.
QCoro::Task<std::optional<std::pair<QString, QString>>>
dialogoDoAprendizado(QWidget* contexto, QString titulo, QString texto, QString ajuda,
                     QList<BotaoDoAprendizado> botoes) {
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        contexto,
        [=](largura::Painel& painel) -> QWidget* {
            const tema::Cores& c = tema::atual().cores();
            auto* w = new QWidget;
            w->setObjectName(u"aprendizado-dialogo"_s);
            w->setStyleSheet(
                u"QWidget#aprendizado-dialogo QPlainTextEdit{background:%1;color:%2;border:1px solid %3;"
                u"border-radius:10px;padding:6px 10px;}"_s.arg(tema::css(c.containerMaisAlto),
                                                               tema::css(c.naSuperficie),
                                                               tema::css(c.contornoVariante)));
            auto* v = new QVBoxLayout(w);
            v->setContentsMargins(20, 18, 20, 18);
            v->setSpacing(10);
            v->addWidget(
                componentes::textoSimples(titulo, tema::Papel::tituloDeDialogo, c.naSuperficie, true));
            auto* caixa = new QPlainTextEdit;
            caixa->setObjectName(u"aprendizado-texto"_s);
            // A longer text is cut on opening: one of 640 characters starts as its first 600.
            // size() counts UTF-16 units, so an emoji outside the basic plane takes two of the
            // 600.
            caixa->setPlainText(texto.left(600));
            // Tab moves on to the buttons and puts no tab character in the text.
            caixa->setTabChangesFocus(true);
            const int linha = caixa->fontMetrics().lineSpacing();
            // The heights follow the font: with a line spacing of 17, the box goes from 2 * 17 +
            // 18 = 52 to 6 * 17 + 18 = 120 pixels. The 18 leaves room for padding and border.
            caixa->setMinimumHeight(linha * 2 + 18);
            caixa->setMaximumHeight(linha * 6 + 18);
            v->addWidget(caixa);
            auto* baixo = new QHBoxLayout;
            QLabel* a = componentes::textoSimples(ajuda, 12, c.naSuperficieVariante);
            a->setWordWrap(true);
            baixo->addWidget(a, 1);
            QLabel* n = componentes::textoSimples({}, 11.5, c.naSuperficieVariante);
            baixo->addWidget(n, 0, Qt::AlignTop);
            v->addLayout(baixo);
            // Enforces the limit after each edit and updates the counter. The cut is made at the
            // end of the text, so a paste in the middle of a full box pushes out the last
            // characters and not the pasted ones.
            const auto contar = [caixa, n] {
                QString t = caixa->toPlainText();
                if (t.size() > 600) {
                    // setPlainText emits textChanged, which would run this lambda again from
                    // within itself; the blocker stops that until the block ends.
                    const QSignalBlocker calado(caixa);
                    caixa->setPlainText(t.left(600));
                    // setPlainText leaves the cursor at the start, so it is moved to where the
                    // text ends.
                    caixa->moveCursor(QTextCursor::End);
                    t = caixa->toPlainText();
                }
                n->setText(QString::number(t.size()) + u"/600"_s);
            };
            // Run once by hand, because the text was set before the connection existed and the
            // counter would otherwise stay blank until the first edit.
            contar();
            QObject::connect(caixa, &QPlainTextEdit::textChanged, n, contar);
            v->addStretch(1);
            auto* linhaDeBotoes = new QHBoxLayout;
            linhaDeBotoes->addStretch(1);
            // The click handlers hold the panel through a QPointer, so a click that arrives after
            // the panel is gone does nothing.
            QPointer<largura::Painel> pp(&painel);
            for (const BotaoDoAprendizado& b : botoes) {
                QPushButton* botao = componentes::botao(b.texto, b.preenchido ? "preenchido" : nullptr);
                botao->setObjectName(u"aprendizado-"_s + b.valor);
                const QString valor = b.valor;
                QObject::connect(botao, &QPushButton::clicked, w, [pp, caixa, valor] {
                    // The result travels as a list of two texts, the button's value and then the
                    // box's content, for example "confirmar" and the revised sentence. The code
                    // after the co_await relies on this order.
                    if (pp) pp->fechar(QVariant(QStringList{valor, caixa->toPlainText()}));
                });
                linhaDeBotoes->addWidget(botao);
            }
            v->addLayout(linhaDeBotoes);
            return w;
        },
        largura::OpcoesDoPainel{.largura = 520, .altura = 380});
    // No value means the panel was dismissed, which callers treat as leaving everything as it was.
    if (!r) co_return std::nullopt;
    const QStringList l = r->toStringList();
    // Anything but the pair the buttons send counts as a dismissal, which also keeps the two index
    // reads below within range.
    if (l.size() != 2) co_return std::nullopt;
    co_return std::pair{l[0], l[1]};
}

} // namespace

// Lists just the restrictions that are in force, in a fixed order and joined by commas. For
// example, conversas "exceto" with three ids in lista and so_novos true gives "exceto 3 conversas,
// só contatos novos". A scope with no restriction, or one that is not an object, gives an empty
// text, and the caller then leaves that part out.
QString atendente_page::resumoDoEscopo(const Json& escopo) {
    if (!escopo.is_object()) return {};
    QStringList itens;
    const QString conversas = textoDe(escopo, "conversas");
    // The count is of the ids in lista and is shown only for "escolhidas" and "exceto"; any other
    // value of conversas adds nothing.
    const QString n = QString::number(textosDe(escopo, "lista").size());
    if (conversas == u"escolhidas") itens << idioma::t(u"só"_s) + u' ' + n + u' ' + idioma::t(u"conversas"_s);
    if (conversas == u"exceto") itens << idioma::t(u"exceto"_s) + u' ' + n + u' ' + idioma::t(u"conversas"_s);
    if (const Json* v = json::campo(escopo, "so_novos"); v && v->is_boolean() && v->get<bool>())
        itens << idioma::t(u"só contatos novos"_s);
    if (const QStringList e = textosDe(escopo, "etiquetas"); !e.isEmpty())
        itens << idioma::t(u"etiquetas"_s) + u": "_s + e.join(u", "_s);
    if (const Json* h = json::campo(escopo, "horario"); h && h->is_object()) {
        // The hours count only when ligado is the boolean true, so a stored timetable that is
        // switched off does not appear in the summary.
        const Json* ligado = json::campo(*h, "ligado");
        if (ligado && ligado->is_boolean() && ligado->get<bool>())
            itens << idioma::t(u"só fora do expediente"_s);
    }
    if (const QStringList k = textosDe(escopo, "canais"); !k.isEmpty())
        itens << idioma::t(u"canais"_s) + u": "_s + k.join(u", "_s);
    return itens.join(u", "_s);
}

AtendentePage::AtendentePage(ServicosDoAtendente servicos, QWidget* pai)
    : QWidget(pai), _s(std::move(servicos)) {
    setObjectName(u"atendente-page"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto* barra = new QHBoxLayout;
    barra->setContentsMargins(8, 8, 16, 4);
    QToolButton* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s), this);
    voltar->setObjectName(u"atendente-voltar"_s);
    connect(voltar, &QToolButton::clicked, this, [this] { Q_EMIT fechar(); });
    barra->addWidget(voltar);
    barra->addWidget(componentes::textoSimples(idioma::t(u"Atendente IA"_s), tema::Papel::tituloDaBarra,
                                               c.naSuperficie, true),
                     1);
    raiz->addLayout(barra);
    _abas = new QTabWidget;
    _abas->setDocumentMode(true);
    // These calls set the three column pointers that the redraws fill, so they must run before the
    // first _redesenhar().
    QWidget* agentes = lista(u"atendente-agentes"_s, _agentes);
    QWidget* caixas = lista(u"atendente-caixas"_s, _caixas);
    QWidget* aprendizados = lista(u"atendente-aprendizados"_s, _aprendizados);
    // The order of the tabs matters: the report handler below tests for index 3 and the counter of
    // proposals is attached to index 2. Moving or inserting a tab means changing both numbers.
    _abas->addTab(agentes, idioma::t(u"Agentes"_s));
    _abas->addTab(caixas, idioma::t(u"Caixas e regras"_s));
    _abas->addTab(aprendizados, idioma::t(u"Aprendizados"_s));
    // The report loads when its tab is first shown.
    auto* relatorios = new QWidget;
    relatorios->setObjectName(u"atendente-aba-relatorios"_s);
    auto* lugarDoRelatorio = new QVBoxLayout(relatorios);
    lugarDoRelatorio->setContentsMargins(0, 0, 0, 0);
    _abas->addTab(relatorios, idioma::t(u"Relatórios"_s));
    connect(_abas, &QTabWidget::currentChanged, this, [this, lugarDoRelatorio](int i) {
        // Once created, the report stays, so coming back to the tab neither builds nor loads it a
        // second time.
        if (i != 3 || _relatorio) return;
        _relatorio = new RelatorioDeMensagens(_s.sessao);
        lugarDoRelatorio->addWidget(_relatorio);
    });
    _abas->tabBar()->setObjectName(u"atendente-abas"_s);
    raiz->addWidget(_abas, 1);

    // Connected before carregar() is started below, so a change announced during the load already
    // reaches the page.
    if (_s.estado) connect(_s.estado, &AtendenteEstado::mudou, this, &AtendentePage::_redesenhar);
    if (_s.aoMudar) {
        // The callback is handed to a service that may keep it, hence the guarded pointer and not
        // a bare this.
        QPointer<AtendentePage> eu(this);
        // A change of the inbox may be a proposal stored or deleted: read them again.
        _s.aoMudar(this, [eu] {
            if (!eu) return;
            eu->_redesenhar();
            assincrono::soltar(eu->lerPropostos(), u"[atendente] propostos: "_s);
        });
    }
    if (_s.estado && _s.sessao)
        assincrono::soltar(_s.estado->carregar(_s.sessao()), u"[atendente] carregar: "_s);
    // Draws at once with whatever the state holds now, without waiting for the loads; their
    // results bring further redraws.
    _redesenhar();
    assincrono::soltar(lerPropostos(), u"[atendente] propostos: "_s);
}

// Builds the card of one inbox or of the person's default: icon, title and a subtitle joined from
// prefix, mode, agent and scope. When padraoDaCaixa is true the card shows the mode "padrao"
// whatever config holds. The returned card has no parent until the caller adds it to a layout.
QWidget* AtendentePage::_cartaoDeModo(const QString& chave, const QString& titulo, const QString& prefixo,
                                      const std::optional<Json>& config, bool editavel, bool padraoDaCaixa,
                                      std::function<void()> tocar) {
    const tema::Cores& c = tema::atual().cores();
    // A card that cannot be edited gets no action at all, and is also disabled below, which fades
    // it.
    auto* cartao = new Cartao(editavel ? std::move(tocar) : std::function<void()>());
    cartao->setObjectName(chave);
    cartao->setStyleSheet(
        u"QWidget#%1{background:%2;border-radius:12px;}"_s.arg(chave, tema::css(c.containerMaisAlto)));
    cartao->setEnabled(editavel);
    auto* l = new QHBoxLayout(cartao);
    l->setContentsMargins(14, 10, 14, 10);
    l->setSpacing(12);
    // An absent or malformed configuration becomes an empty object, so the field reads below,
    // value() included, have an object to work on.
    const Json cfg = config && config->is_object() ? *config : Json::object();
    QString modo = padraoDaCaixa ? u"padrao"_s : textoDe(cfg, "modo");
    // A configuration without a mode is shown as switched off.
    if (modo.isEmpty()) modo = u"desligado"_s;
    const QString icone = modo == u"automatico" ? u"atendente"_s
                          : modo == u"sugerir"  ? u"editar"_s
                          : modo == u"padrao"   ? u"chevronDireita"_s
                                                : u"sinoRiscado"_s;
    l->addWidget(componentes::iconeFixo(
        icone, modo == u"automatico" ? QColor(0xFF25D366) : c.naSuperficieVariante, 22));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(1);
    QLabel* t = componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie, true);
    t->setObjectName(u"atendente-cartao-titulo"_s);
    textos->addWidget(t);
    QStringList partes;
    if (!prefixo.isEmpty()) partes << prefixo;
    partes << atendente_estado::rotuloDoModo(modo);
    // Agent and scope matter only when the AI acts. A suggesting inbox shared with the person
    // could read "compartilhada com você", the mode's label, "Agente: Suporte" and "só contatos
    // novos", with dots between them.
    if (modo != u"desligado" && modo != u"padrao") {
        // When the state finds no agent with that id, the subtitle just leaves the name out.
        if (const auto a = _s.estado ? _s.estado->agente(textoDe(cfg, "agente")) : std::nullopt)
            partes << idioma::t(u"Agente"_s) + u": "_s + textoDe(*a, "nome");
        if (const QString r = atendente_page::resumoDoEscopo(cfg.value("escopo", Json())); !r.isEmpty())
            partes << r;
    }
    QLabel* s = componentes::textoSimples(partes.join(u" · "_s), tema::Papel::subtituloDeLista,
                                          c.naSuperficieVariante);
    s->setObjectName(u"atendente-cartao-subtitulo"_s);
    s->setWordWrap(true);
    textos->addWidget(s);
    l->addLayout(textos, 1);
    if (editavel) l->addWidget(componentes::iconeFixo(u"ajustes"_s, c.naSuperficieVariante, 18));
    return cartao;
}

// Rebuilds the three lists from scratch; no card is updated in place. Widgets in these columns do
// not survive a change of state, so nothing should keep a pointer to one across a redraw.
void AtendentePage::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    const auto secundario = [&](const QString& t) {
        QLabel* l = componentes::textoSimples(t, 13, c.naSuperficieVariante);
        l->setWordWrap(true);
        return l;
    };
    componentes::esvaziar(_agentes);
    _agentes->addWidget(secundario(idioma::t(
        u"O agente é quem atende por você: você diz o que ele sabe, o que pode prometer e quando chamar "
        u"uma pessoa. Sem agente, a IA não responde ninguém."_s)));
    const QList<Json> agentes = _s.estado ? _s.estado->agentes() : QList<Json>();
    QPointer<AtendentePage> eu(this);
    for (const Json& a : agentes) {
        // The handler keeps its own copy of the agent, so it opens what the card showed even if
        // the state's list has been replaced since.
        auto* cartao = new Cartao([eu, a] {
            if (eu) assincrono::soltar(eu->abrirAgente(a), u"[atendente] agente: "_s);
        });
        cartao->setObjectName(u"atendente-agente-"_s + textoDe(a, "id"));
        auto* l = new QHBoxLayout(cartao);
        l->setContentsMargins(14, 10, 14, 10);
        l->addWidget(componentes::iconeFixo(u"atendente"_s, c.primaria, 22));
        auto* textos = new QVBoxLayout;
        textos->setSpacing(1);
        textos->addWidget(
            componentes::textoSimples(textoDe(a, "nome"), tema::Papel::tituloDeLista, c.naSuperficie, true));
        QStringList partes;
        if (const QString tom = textoDe(a, "tom"); !tom.isEmpty()) partes << tom;
        // A missing or malformed list counts as zero learnings.
        const Json* apr = json::campo(a, "aprendizados");
        partes << QString::number(apr && apr->is_array() ? apr->size() : 0) + u' ' +
                      idioma::t(u"aprendizados"_s);
        const auto cheia = [&](const char* k) {
            const Json* v = json::campo(a, k);
            return v && v->is_array() && !v->empty();
        };
        if (cheia("mcps") || cheia("conectores")) partes << idioma::t(u"com ferramentas"_s);
        // Only an explicit true counts as having information; a missing field shows the warning
        // that the agent passes everything on to the person.
        const Json* info = json::campo(a, "tem_informacao");
        if (!(info && info->is_boolean() && info->get<bool>()))
            partes << idioma::t(u"sem informações: passa tudo para você"_s);
        QLabel* sub = componentes::textoSimples(partes.join(u" · "_s), tema::Papel::subtituloDeLista,
                                                c.naSuperficieVariante);
        sub->setObjectName(u"atendente-agente-subtitulo"_s);
        sub->setWordWrap(true);
        textos->addWidget(sub);
        l->addLayout(textos, 1);
        l->addWidget(componentes::iconeFixo(u"chevronDireita"_s, c.naSuperficieVariante, 18));
        _agentes->addWidget(cartao);
    }
    QPushButton* criar = componentes::botao(idioma::t(u"Criar agente"_s), "preenchido");
    criar->setObjectName(u"atendente-criar-agente"_s);
    criar->setIcon(recursos::iconeDaInterface(u"mais"_s, c.naPrimaria));
    connect(criar, &QPushButton::clicked, this, [eu] {
        // No agent in the call means creating a new one.
        if (eu) assincrono::soltar(eu->abrirAgente(std::nullopt), u"[atendente] agente: "_s);
    });
    _agentes->addWidget(criar, 0, Qt::AlignLeft);
    // The stretch takes up the spare height, which keeps the cards together at the top.
    _agentes->addStretch(1);

    componentes::esvaziar(_caixas);
    _caixas->addWidget(
        secundario(idioma::t(u"Escolha como a IA atua em cada caixa. A conversa pode ter um modo "
                             u"próprio (menu da conversa), que vale mais que o da caixa."_s)));
    _caixas->addWidget(_cartaoDeModo(u"atendente-padrao"_s, idioma::t(u"Padrão para as minhas caixas"_s), {},
                                     _s.estado ? _s.estado->padrao() : std::nullopt, true, false, [eu] {
                                         if (eu)
                                             assincrono::soltar(eu->editarModo(std::nullopt),
                                                                u"[atendente] modo: "_s);
                                     }));
    // Held in a local for the whole loop because entrada and config point into it. The object is
    // keyed by account id, and each entry may carry its own "config".
    const Json contas = _s.estado ? _s.estado->contas() : Json::object();
    for (const ContaMensageiro& conta : _s.contas ? _s.contas() : QList<ContaMensageiro>()) {
        const QString papel = conta.papel();
        QString canal = textoDe(conta.mapa, "canal_nome");
        // The display name falls back to the channel's own identifier, and so does an empty
        // nickname, so an account with neither shows that identifier twice.
        if (canal.isEmpty()) canal = conta.canal();
        QString apelido = conta.apelido;
        if (apelido.isEmpty()) apelido = conta.canal();
        const Json* entrada = json::campo(contas, conta.id.toUtf8().constData());
        const Json* config = entrada && entrada->is_object() ? json::campo(*entrada, "config") : nullptr;
        // An inbox without its own configuration follows the person's default: its card gets no
        // config and shows the mode "padrao".
        const bool temConfig = config && config->is_object();
        const QString id = conta.id;
        _caixas->addWidget(
            _cartaoDeModo(u"atendente-caixa-"_s + conta.id, canal + u" · "_s + apelido,
                          papel == u"dono" ? QString() : idioma::t(u"compartilhada com você"_s),
                          temConfig ? std::optional<Json>(*config) : std::nullopt,
                          papel == u"dono" || papel == u"administrar", !temConfig, [eu, id] {
                              if (eu) assincrono::soltar(eu->editarModo(id), u"[atendente] modo: "_s);
                          }));
    }
    _caixas->addStretch(1);
    _redesenharAprendizados();
}

// Edits one inbox, or the person's default when conta is empty. It gathers what the editor offers,
// waits for it and sends the new configuration. It does not redraw by itself; the page follows the
// state's mudou signal.
QCoro::Task<> AtendentePage::editarModo(std::optional<QString> conta) {
    if (!_s.estado || !_s.sessao) co_return;
    QPointer<AtendentePage> eu(this);
    std::optional<Json> config;
    QList<Json> agentes = _s.estado->agentes();
    QList<EditorDeModo::ConversaOferecida> conversas;
    if (!conta) {
        config = _s.estado->padrao();
    } else {
        const Json contas = _s.estado->contas();
        const Json* entrada = json::campo(contas, conta->toUtf8().constData());
        const Json e = entrada && entrada->is_object() ? *entrada : Json::object();
        if (const Json* c = json::campo(e, "config"); c && c->is_object()) config = *c;
        // The role stays empty when the account is no longer in the list, and is then treated like
        // any role other than the owner's.
        QString papel;
        for (const ContaMensageiro& m : _s.contas ? _s.contas() : QList<ContaMensageiro>())
            if (m.id == *conta) papel = m.papel();
        if (papel != u"dono") {
            // For an inbox of someone else, the agents offered are those listed in the entry's
            // "agentes_da_dona", not the person's own. If that list is missing, the editor opens
            // with none.
            agentes.clear();
            if (const Json* d = json::campo(e, "agentes_da_dona"); d && d->is_array())
                for (const Json& a : *d)
                    if (a.is_object()) agentes << a;
        }
        // The conversations are fetched just for a single inbox; the default has no conversations
        // to pick from. The page may be closed during this wait, hence the check that follows.
        if (_s.conversas) conversas = co_await _s.conversas(*conta);
        if (!eu) co_return;
    }
    const std::optional<Json> novo = co_await EditorDeModo::abrir(this, !conta, config, agentes, conversas,
                                                                  _s.canais ? _s.canais() : QStringList());
    // No configuration means the editor was dismissed, and nothing is sent.
    if (!eu || !novo) co_return;
    try {
        if (conta)
            co_await _s.estado->configurarCaixa(_s.sessao(), *conta, *novo);
        else
            co_await _s.estado->configurarPadrao(_s.sessao(), *novo);
    } catch (...) {
        // The request may fail after the page is gone, and the notice needs a living widget to
        // appear over.
        if (eu)
            visual_mensagens::avisarMensagens(
                eu, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

void AtendentePage::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Below 900 the tabs keep their own width and scroll; above it they share the bar.
    _abas->tabBar()->setExpanding(width() >= 900);
}

// True when the proposal is for one of the person's own agents or, failing that, when the person
// owns or administers the inbox it came from. An unknown agent in an unknown inbox gives false.
bool AtendentePage::_podeAprovar(const Json& proposta) const {
    const QString agente = textoDe(proposta, "agente");
    if (_s.estado)
        for (const Json& a : _s.estado->agentes())
            if (textoDe(a, "id") == agente) return true;
    const QString conta = textoDe(proposta, "conta");
    for (const ContaMensageiro& m : _s.contas ? _s.contas() : QList<ContaMensageiro>())
        if (m.id == conta) return m.papel() == u"dono" || m.papel() == u"administrar";
    return false;
}

// Redraws the learnings tab: proposals first, then each agent's approved ones. It is called both
// by the full redraw and by lerPropostos(), which needs no other tab rebuilt.
void AtendentePage::_redesenharAprendizados() {
    const tema::Cores& c = tema::atual().cores();
    QPointer<AtendentePage> eu(this);
    // The counter sits on the tab bar and not in the column, so emptying the column leaves it
    // alone; it is created once and then just updated.
    if (!_contador) {
        _contador = new ContadorDeNaoLidas(0, true);
        _contador->setObjectName(u"atendente-aba-aprendizados-contador"_s);
        _abas->tabBar()->setTabButton(2, QTabBar::RightSide, _contador);
    }
    _contador->definirContagem(int(_propostos.size()));
    // Hidden at zero, so the tab shows no badge when nothing awaits approval.
    _contador->setVisible(!_propostos.isEmpty());
    componentes::esvaziar(_aprendizados);
    QLabel* explica = componentes::textoSimples(
        idioma::t(
            u"Quando a IA passa uma conversa por não saber e alguém da equipe responde, ela propõe o que "
            u"aprendeu. Só o que você aprovar vira conhecimento do agente; a conversa não fica guardada."_s),
        13, c.naSuperficieVariante);
    explica->setWordWrap(true);
    _aprendizados->addWidget(explica);
    _aprendizados->addWidget(componentes::textoSimples(idioma::t(u"Para aprovar"_s),
                                                       tema::Papel::tituloDeLista, c.naSuperficie, true));
    if (_propostos.isEmpty()) {
        QLabel* nada =
            componentes::textoSimples(idioma::t(u"Nada para aprovar agora."_s), 13, c.naSuperficieVariante);
        nada->setObjectName(u"aprendizados-vazio"_s);
        _aprendizados->addWidget(nada);
    }
    // as_const keeps the loop from detaching the shared list. The handlers below copy the
    // proposal, because _propostos is replaced by the next reading.
    for (const Json& p : std::as_const(_propostos)) {
        const QString id = textoDe(p, "id");
        auto* cartao = new Cartao({});
        cartao->setObjectName(u"aprendizado-proposto-"_s + id);
        auto* l = new QHBoxLayout(cartao);
        l->setContentsMargins(14, 10, 14, 10);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        textos->addWidget(
            componentes::textoSimples(idioma::t(u"Aprendi que…"_s) + u" · "_s + textoDe(p, "agente_nome"),
                                      tema::Papel::legenda, c.naSuperficieVariante));
        QLabel* texto = componentes::textoSimples(textoDe(p, "texto"), tema::Papel::corpo, c.naSuperficie);
        texto->setWordWrap(true);
        textos->addWidget(texto);
        l->addLayout(textos, 1);
        QPushButton* descartar = componentes::botao(idioma::t(u"Descartar"_s), "texto");
        descartar->setObjectName(u"aprendizado-descartar-"_s + id);
        connect(descartar, &QPushButton::clicked, this, [eu, p] {
            if (eu) assincrono::soltar(eu->descartar(p), u"[atendente] descartar: "_s);
        });
        l->addWidget(descartar);
        // Discarding is offered on each proposal, but approving only to someone who may change the
        // agent or the inbox.
        if (_podeAprovar(p)) {
            QPushButton* aprovar = componentes::botao(idioma::t(u"Revisar e aprovar"_s), "preenchido");
            aprovar->setObjectName(u"aprendizado-aprovar-"_s + id);
            connect(aprovar, &QPushButton::clicked, this, [eu, p] {
                if (eu) assincrono::soltar(eu->aprovar(p), u"[atendente] aprovar: "_s);
            });
            l->addWidget(aprovar);
        }
        _aprendizados->addWidget(cartao);
    }
    _aprendizados->addSpacing(8);
    _aprendizados->addWidget(componentes::textoSimples(idioma::t(u"Já aprovados"_s),
                                                       tema::Papel::tituloDeLista, c.naSuperficie, true));
    for (const Json& a : _s.estado ? _s.estado->agentes() : QList<Json>()) {
        _aprendizados->addWidget(
            componentes::textoSimples(textoDe(a, "nome"), tema::Papel::tituloDeLista, c.primaria));
        // Keeps the entries that are objects, since the rows below read their fields by name.
        QList<Json> feitos;
        if (const Json* v = json::campo(a, "aprendizados"); v && v->is_array())
            for (const Json& x : *v)
                if (x.is_object()) feitos << x;
        const Json* v = json::campo(a, "aprendizados");
        if (!v || !v->is_array() || v->empty()) {
            _aprendizados->addWidget(
                componentes::textoSimples(idioma::t(u"Nenhum ainda."_s), 13, c.naSuperficieVariante));
            // The agent's name stays visible above the "none yet" text, and the loop goes on to
            // the next agent.
            continue;
        }
        for (const Json& x : feitos) {
            // Both the agent and the learning are captured because the request's path needs the
            // two ids.
            auto* linha = new Cartao([eu, a, x] {
                if (eu) assincrono::soltar(eu->editarAprovado(a, x), u"[atendente] aprendizado: "_s);
            });
            linha->setObjectName(u"aprendizado-aprovado-"_s + textoDe(x, "id"));
            auto* l = new QHBoxLayout(linha);
            l->setContentsMargins(12, 6, 12, 6);
            l->addWidget(componentes::iconeFixo(u"brilhos"_s, c.naSuperficieVariante, 16));
            QLabel* t = componentes::textoSimples(textoDe(x, "texto"), 13, c.naSuperficie);
            t->setWordWrap(true);
            l->addWidget(t, 1);
            l->addWidget(componentes::iconeFixo(u"editar"_s, c.naSuperficieVariante, 16));
            _aprendizados->addWidget(linha);
        }
    }
    _aprendizados->addStretch(1);
}

// Reads the proposals and redraws their tab. If the reading fails, the assignment is never reached
// and the list stays as it was.
QCoro::Task<> AtendentePage::lerPropostos() {
    if (!_s.propostos) co_return;
    QPointer<AtendentePage> eu(this);
    // Each reading takes the next number and keeps it. If reading 1 is still waiting when reading
    // 2 starts, _leitura is 2, so reading 1 is discarded whichever of them finishes first.
    const qint64 esta = ++_leitura;
    const QList<Json> lidos = co_await _s.propostos();
    // A reading that an earlier one overtook is dropped.
    if (!eu || esta != _leitura) co_return;
    _propostos = lidos;
    _redesenharAprendizados();
}

// Opens the editor for an agent, or for a new one when none is given. The state is loaded again
// once the editor's task ends, whatever was done there, so the cards and approved learnings
// reflect any change.
QCoro::Task<> AtendentePage::abrirAgente(std::optional<Json> agente) {
    if (!_s.estado) co_return;
    QPointer<AtendentePage> eu(this);
    ServicosDoAgente s{_s.estado, _s.sessao, _s.escolherArquivo};
    co_await AgenteEditorPage::abrir(this, s, std::move(agente));
    if (!eu || !_s.sessao) co_return;
    co_await _s.estado->carregar(_s.sessao());
}

// Lets the person revise the proposed text and sends that version, with outer spaces trimmed, not
// the text as proposed.
QCoro::Task<> AtendentePage::aprovar(Json proposta) {
    if (!_s.estado || !_s.sessao) co_return;
    QPointer<AtendentePage> eu(this);
    const auto r = co_await dialogoDoAprendizado(
        this, idioma::t(u"Ensinar ao agente"_s), textoDe(proposta, "texto"),
        idioma::t(u"Revise: o agente vai usar isto como verdade nas próximas conversas."_s),
        {{idioma::t(u"Cancelar"_s), u"cancelar"_s, false}, {idioma::t(u"Aprovar"_s), u"confirmar"_s, true}});
    // The cancel button also returns a result, so the value must be compared; only "confirmar"
    // goes on.
    if (!eu || !r || r->first != u"confirmar") co_return;
    try {
        co_await _s.estado->aprovarAprendizado(_s.sessao(), proposta, r->second.trimmed());
    } catch (...) {
        if (eu)
            visual_mensagens::avisarMensagens(
                eu, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
    // Placed after the try block because C++ does not allow co_await inside a catch handler. The
    // proposals are read again after a success and after a failure alike.
    if (eu) co_await lerPropostos();
}

// Discards at once, with no dialog in between, and then reads the proposals again even if the
// request failed.
QCoro::Task<> AtendentePage::descartar(Json proposta) {
    if (!_s.estado || !_s.sessao) co_return;
    QPointer<AtendentePage> eu(this);
    try {
        co_await _s.estado->descartarAprendizado(_s.sessao(), proposta);
    } catch (...) {
        if (eu)
            visual_mensagens::avisarMensagens(
                eu, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
    if (eu) co_await lerPropostos();
}

// Changes or deletes a learning that was already approved. The dialog's "apagar" deletes, "salvar"
// stores the text as edited, and dismissing it does neither.
QCoro::Task<> AtendentePage::editarAprovado(Json agente, Json aprendizado) {
    if (!_s.estado || !_s.sessao) co_return;
    QPointer<AtendentePage> eu(this);
    const auto r = co_await dialogoDoAprendizado(
        this, idioma::t(u"Aprendizado"_s), textoDe(aprendizado, "texto"), QString(),
        {{idioma::t(u"Apagar"_s), u"apagar"_s, false}, {idioma::t(u"Salvar"_s), u"salvar"_s, true}});
    if (!eu || !r) co_return;
    // Both ids go through segmento() before they join the path; for ids 7 and 12 it has the shape
    // /atendente/agentes/7/aprendizados/12.
    const QString caminho = u"/atendente/agentes/"_s + MensagensApi::segmento(textoDe(agente, "id")) +
                            u"/aprendizados/"_s + MensagensApi::segmento(textoDe(aprendizado, "id"));
    try {
        // These requests go straight to the API and not through the state, so the state must be
        // loaded afterwards for the change to show.
        if (r->first == u"apagar")
            co_await MensagensApi::pedir(_s.sessao(), u"DELETE"_s, caminho);
        else
            co_await MensagensApi::pedir(_s.sessao(), u"PATCH"_s, caminho,
                                         Json{{"texto", json::js(r->second.trimmed())}});
        // The page may have closed during the request, and _s is a member of it.
        if (!eu) co_return;
        co_await _s.estado->carregar(_s.sessao());
    } catch (...) {
        if (eu)
            visual_mensagens::avisarMensagens(
                eu, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}
