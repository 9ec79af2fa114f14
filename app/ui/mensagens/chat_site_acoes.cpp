/*
 * Shows an account's website chats on a page, and provides the panel that hosts the page and the
 * row that opens it. Loading fetches the list under a captured session, stores the chats or an
 * error text, and then rebuilds the scrolling column from those fields. Buttons start detached
 * coroutines and reach the page through a QPointer, because it can be destroyed while they wait.
 * An edit that ends with a result loads the list again and then asks for the inbox's accounts to
 * be refreshed.
 */
#include "ui/mensagens/chat_site_acoes.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "mensagens/site/chat_do_site.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/aviso_mensagens.h"
#include "ui/mensagens/chat_do_site.h"
#include "ui/mensagens/conectar_meta.h"
#include "ui/mensagens/editor_chat_site.h"
#include "ui/mensagens/relatorio_chat_site.h"
#include "ui/mensagens/servicos_dos_canais.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A missing key and a JSON null both become an empty string, so callers can test with isEmpty; a
// value of another type is handed to json::formaDeTexto instead of being refused.
QString textoDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (!v || v->is_null()) return {};
    return json::formaDeTexto(*v);
}

// Qt takes a single ampersand in a button's text as a shortcut mark and hides it. Doubling keeps
// it visible: "A & B" is passed as "A && B" and reads "A & B" on screen.
QPushButton* botaoDeTexto(const QString& texto, const QString& icone, const QString& nome) {
    QPushButton* b = componentes::botao(QString(texto).replace(u'&', u"&&"_s));
    b->setObjectName(nome);
    b->setIcon(recursos::iconeDaInterface(icone, tema::atual().cores().primaria));
    return b;
}

// The embed code as the server made it, selectable, with its copy button.
QWidget* caixaDoCodigo(const QString& codigo) {
    const tema::Cores& c = tema::atual().cores();
    auto* caixa = new QFrame;
    caixa->setObjectName(u"chat-site-codigo"_s);
    // The style is selected by object name, so the background and the rounded corners stay on this
    // frame and do not spread to the label and button inside it.
    caixa->setStyleSheet(
        u"#chat-site-codigo { background: %1; border-radius: 10px; }"_s.arg(tema::css(c.containerMaisAlto)));
    auto* h = new QHBoxLayout(caixa);
    h->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::xs, tema::espaco::p);
    auto* texto = new QLabel(codigo);
    texto->setObjectName(u"chat-site-codigo-texto"_s);
    // The embed code is HTML. With automatic detection the label could render the tags instead of
    // showing them.
    texto->setTextFormat(Qt::PlainText);
    texto->setWordWrap(true);
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont f;
    f.setFamily(tema::familiaMonoespacada());
    f.setPointSizeF(12 * 0.75);
    f.setPixelSize(12);
    texto->setFont(f);
    texto->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tema::css(c.naSuperficie)));
    h->addWidget(texto, 1);
    QToolButton* copiar = componentes::botaoDeIcone(u"copiar"_s, idioma::t(u"Copiar código"_s));
    copiar->setObjectName(u"chat-site-copiar"_s);
    QPointer<QWidget> vivo(caixa);
    QObject::connect(copiar, &QToolButton::clicked, caixa, [vivo, codigo] {
        // Only on the person's press, and the code exactly as received.
        QGuiApplication::clipboard()->setText(codigo);
        // The copy needs no widget, but the notice does: a redraw of the page replaces this box,
        // so its existence and visibility are checked first.
        if (vivo && vivo->isVisible())
            visual_mensagens::avisarMensagens(
                vivo, idioma::t(u"Código copiado. Cole antes do </body> do seu site."_s));
    });
    h->addWidget(copiar, 0, Qt::AlignTop);
    return caixa;
}

// The radius is half the side, which turns the square into a circle, and the icon takes five
// ninths of it in whole pixels: a side of 36 gives an icon of 20 and a radius of 18, a side of 32
// gives 17 and 16.
QWidget* icoRedondo(const QString& icone, const QColor& cor, const QColor& fundo, int lado) {
    auto* l = new QLabel;
    l->setFixedSize(lado, lado);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(recursos::iconeDaInterface(icone, cor).pixmap(lado * 5 / 9, lado * 5 / 9));
    l->setStyleSheet(u"background: %1; border-radius: %2px;"_s.arg(tema::css(fundo)).arg(lado / 2));
    return l;
}

} // namespace

namespace chat_do_site {

// Searches the inbox's accounts for the id "site:" plus the chat's id, so chat "42" matches the
// account "site:42". When no account source is installed, the answer is the same as for a chat
// that is not listed.
QString papelNoChat(const QString& chatId) {
    const canais_mensagens::ServicosDosCanais& canais = canais_mensagens::servicos();
    if (canais.contas)
        for (const ContaMensageiro& c : canais.contas())
            if (c.id == u"site:"_s + chatId) return c.papel();
    // Not among the inbox's accounts (yet): a chat of the person's own list.
    return u"dono"_s;
}

// Whether the chat is on is tested before its mode, so a chat that was turned off reads
// "Desligado" whatever mode it still holds. A mode other than the two named here falls to the
// people-only label.
QString rotuloDoEstadoDoChat(const Json& chat) {
    if (!ativo(chat)) return idioma::t(u"Desligado"_s);
    const QString modo = modoDe(chat);
    if (modo == u"automatico") return idioma::t(u"IA responde"_s);
    if (modo == u"sugerir") return idioma::t(u"IA sugere"_s);
    return idioma::t(u"Só pessoas"_s);
}

} // namespace chat_do_site

// Builds the parts that last as long as the page: the bar, the spinner and the scroll area.
// _redesenhar dereferences the spinner, the scroll area and the column, so all three must be set
// before the first draw.
ChatsDoSitePage::ChatsDoSitePage(QWidget* pai) : QWidget(pai) {
    setObjectName(u"chats-do-site"_s);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QToolButton* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    voltar->setObjectName(u"chat-site-pagina-voltar"_s);
    connect(voltar, &QToolButton::clicked, this, &ChatsDoSitePage::fechar);
    QToolButton* atualizar = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Atualizar"_s));
    atualizar->setObjectName(u"chat-site-atualizar"_s);
    connect(atualizar, &QToolButton::clicked, this,
            [this] { assincrono::soltar(carregar(), u"[mensagens] "_s); });
    v->addWidget(componentes::barraDePagina(voltar, idioma::t(u"Chat do site"_s), {atualizar}));
    _girador = new QWidget;
    auto* centro = new QVBoxLayout(_girador);
    centro->addStretch();
    centro->addWidget(componentes::girador(28, 2.5), 0, Qt::AlignCenter);
    centro->addStretch();
    v->addWidget(_girador, 1);
    // The helper creates the inner column and hands it back through this pointer; the cards go
    // into that column, while visibility is switched on the scroll area.
    QVBoxLayout* coluna = nullptr;
    auto* rolagem = componentes::paginaRolavel(coluna, 760);
    _rolagem = rolagem;
    _lista = coluna;
    v->addWidget(rolagem, 1);
    abrirConexoes = [this] { Q_EMIT fechar(); };
    // _carregando starts as true, so this first draw shows the spinner and leaves the column
    // empty.
    _redesenhar();
    assincrono::soltar(carregar(), u"[mensagens] "_s);
}

// Every call takes a new number from _geracao. If a refresh starts while load 1 is waiting, it
// becomes load 2; when the answer to load 1 arrives, 1 no longer matches 2 and it is dropped,
// spinner included. A failed load leaves _chats untouched, so the earlier cards stay under the
// error text.
QCoro::Task<> ChatsDoSitePage::carregar() {
    QPointer<ChatsDoSitePage> vivo(this);
    const quint64 geracao = ++_geracao;
    _carregando = true;
    _erro.clear();
    _redesenhar();
    // Captured before the wait, so that the answer is judged against the account that asked for it
    // and not the one signed in when it arrives.
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    try {
        const Json resposta = co_await ChatsDoSite::listar(sessao);
        // Only the latest load of the account still signed in counts.
        if (!vivo || geracao != _geracao) co_return;
        // An answer for the account that was signed in before is not shown under another one.
        _chats = sessao.atual() ? chat_do_site::chatsDe(resposta) : QList<Json>{};
    } catch (...) {
        // The failure of an overtaken load is dropped too; its text would otherwise appear over
        // the result of the newer one. The page is tested first because _geracao belongs to it.
        if (!vivo || geracao != _geracao) co_return;
        _erro = mensagens_api::textoDoErroDeMensagens(std::current_exception());
    }
    // Success and failure both arrive here, so the spinner ends in either case.
    _carregando = false;
    _redesenhar();
}

// Rebuilds the column from _carregando, _erro and _chats. No card is updated in place, so a change
// to one of these fields shows only after this runs.
void ChatsDoSitePage::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    _girador->setVisible(_carregando);
    _rolagem->setVisible(!_carregando);
    // takeAt passes ownership of the layout item to the caller, hence the delete; the widget is
    // removed separately. Only widgets and a closing stretch are added directly to this column, so
    // nested layouts go away with their cards.
    while (QLayoutItem* item = _lista->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    if (_carregando) return;
    QPointer<ChatsDoSitePage> vivo(this);

    // Quick actions.
    auto* acoes = new QFrame;
    acoes->setObjectName(u"chat-site-acoes"_s);
    acoes->setProperty("papel", u"cartao"_s);
    auto* va = new QVBoxLayout(acoes);
    va->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    auto* cabeca = new QHBoxLayout;
    cabeca->addWidget(icoRedondo(u"globo"_s, c.primaria, componentes::comAlfa(c.primaria, 0.14), 32));
    cabeca->addWidget(componentes::textoSimples(idioma::t(u"Chat do site"_s), tema::Papel::tituloDeLista,
                                                c.naSuperficie, true),
                      1);
    va->addLayout(cabeca);
    auto* botoes = new QHBoxLayout;
    QPushButton* criar = componentes::botao(idioma::t(u"Adicionar site"_s), "preenchido");
    criar->setObjectName(u"chat-site-criar"_s);
    criar->setIcon(recursos::iconeDaInterface(u"adicionar"_s, c.naPrimaria));
    connect(criar, &QPushButton::clicked, this, [vivo] {
        if (vivo) assincrono::soltar(vivo->_editar(std::nullopt), u"[mensagens] "_s);
    });
    botoes->addWidget(criar);
    QPushButton* conectar = botaoDeTexto(idioma::t(u"Conectar canal"_s), u"link"_s, u"chat-site-conectar"_s);
    // The menu is a child of its button, so the two pointers captured by the click handler below
    // live as long as the button that emits the click.
    auto* menu = new QMenu(conectar);
    menu->setObjectName(u"chat-site-conectar-menu"_s);
    QAction* meta = menu->addAction(recursos::iconeDaInterface(u"conversa"_s, c.naSuperficie),
                                    idioma::t(u"Messenger e Instagram"_s));
    meta->setObjectName(u"chat-site-conectar-meta"_s);
    QAction* outros = menu->addAction(recursos::iconeDaInterface(u"conversa"_s, c.naSuperficie),
                                      idioma::t(u"WhatsApp, LINE e Telegram"_s));
    outros->setObjectName(u"chat-site-conectar-outros"_s);
    connect(meta, &QAction::triggered, this, [vivo] {
        if (vivo) assincrono::soltar(vivo->_conectarCanal(u"meta"_s), u"[mensagens] "_s);
    });
    connect(outros, &QAction::triggered, this, [vivo] {
        if (vivo) assincrono::soltar(vivo->_conectarCanal(u"conexoes"_s), u"[mensagens] "_s);
    });
    // A press while the menu is open closes it; otherwise it opens with its corner at the button's
    // lower left.
    connect(conectar, &QPushButton::clicked, this, [conectar, menu] {
        if (menu->isVisible())
            menu->close();
        else
            menu->popup(conectar->mapToGlobal(QPoint(0, conectar->height())));
    });
    botoes->addWidget(conectar);
    botoes->addStretch();
    va->addLayout(botoes);
    _lista->addWidget(acoes);

    QLabel* explica = componentes::textoSimples(
        idioma::t(
            u"Cole uma linha no seu site e os visitantes conversam com o seu agente. Quando precisar, uma "
            u"pessoa "
            u"assume aqui em Mensagens, canal Site. Sem cookie de rastreio: a conversa fica no navegador do "
            u"visitante e nos aparelhos da sua equipe."_s),
        tema::Papel::corpo, c.naSuperficieVariante);
    explica->setWordWrap(true);
    _lista->addWidget(explica);
    // An error does not replace the cards: after a failed refresh the text stands above the chats
    // of the last load that worked.
    if (!_erro.isEmpty()) {
        QLabel* erro = componentes::textoSimples(_erro, tema::Papel::corpo, c.erro);
        erro->setObjectName(u"chat-site-erro-da-lista"_s);
        erro->setWordWrap(true);
        _lista->addWidget(erro);
    }
    for (const Json& chat : std::as_const(_chats)) {
        // The id becomes part of the object names that tell the cards and their buttons apart: id
        // "7" gives "chat-site-7" and "chat-site-editar-7".
        const QString id = textoDe(chat, "id");
        auto* cartao = new QFrame;
        cartao->setObjectName(u"chat-site-"_s + id);
        cartao->setProperty("papel", u"cartao"_s);
        auto* vc = new QVBoxLayout(cartao);
        vc->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
        vc->setSpacing(tema::espaco::p);
        auto* topo = new QHBoxLayout;
        topo->addWidget(icoRedondo(u"conversa"_s, Qt::white, chat_do_site::_corDe(textoDe(chat, "cor")), 36));
        auto* textos = new QVBoxLayout;
        textos->setSpacing(0);
        QLabel* nome = componentes::textoSimples(textoDe(chat, "nome"), tema::Papel::tituloDeLista,
                                                 c.naSuperficie, true);
        nome->setObjectName(u"chat-site-nome-do-cartao"_s);
        textos->addWidget(nome);
        QStringList dominios;
        if (const Json* d = json::campo(chat, "dominios"); d && d->is_array())
            for (const Json& x : *d)
                dominios << json::formaDeTexto(x);
        // A missing "dominios" field, or one that is not an array, leaves the list empty and
        // therefore gets the same text as a chat with no domain.
        const QString linhaDosDominios =
            dominios.isEmpty() ? idioma::t(u"Sem domínio: só abre na prévia"_s) : dominios.join(u", "_s);
        // Created empty because the text is shortened to 420 pixels with the metrics of the
        // label's own font, which exist only once the label does. The tooltip carries the full
        // line.
        QLabel* dom =
            componentes::textoSimples(QString(), tema::Papel::subtituloDeLista, c.naSuperficieVariante);
        dom->setObjectName(u"chat-site-dominios-do-cartao"_s);
        dom->setText(dom->fontMetrics().elidedText(linhaDosDominios, Qt::ElideRight, 420));
        // Escaped because Qt draws a tooltip that looks like HTML as rich text, and these names
        // come from the chat's data.
        dom->setToolTip(linhaDosDominios.toHtmlEscaped());
        textos->addWidget(dom);
        topo->addLayout(textos, 1);
        QLabel* chip = componentes::textoSimples(chat_do_site::rotuloDoEstadoDoChat(chat),
                                                 tema::Papel::pilula, c.naContainerSecundario);
        chip->setObjectName(u"chat-site-estado"_s);
        // Appended to the label's current style sheet, so whatever style it already carries is
        // kept.
        chip->setStyleSheet(chip->styleSheet() +
                            u" background: %1; border-radius: 8px; padding: 3px 8px;"_s.arg(
                                tema::css(c.containerSecundario)));
        topo->addWidget(chip, 0, Qt::AlignTop);
        vc->addLayout(topo);
        vc->addWidget(caixaDoCodigo(textoDe(chat, "codigo")));
        auto* linha = new QHBoxLayout;
        // A chat shared with this person is changed only by whoever administers its inbox, and
        // notifies only those who answer it; the server checks the role again.
        const QString papel = chat_do_site::papelNoChat(id);
        QPushButton* editar = botaoDeTexto(idioma::t(u"Editar"_s), u"editar"_s, u"chat-site-editar-"_s + id);
        // The two role tests are independent. "dono" and "administrar" may edit, "ver" loses both
        // editing and notifications, and another role loses editing but keeps its notifications.
        if (papel != u"dono" && papel != u"administrar") {
            editar->setEnabled(false);
            editar->setToolTip(
                idioma::t(u"Só o dono ou administrador da caixa pode editar este chat."_s).toHtmlEscaped());
        }
        // The chat is captured by value, because a reload replaces _chats while this button may
        // still be on screen.
        connect(editar, &QPushButton::clicked, this, [vivo, chat] {
            if (vivo) assincrono::soltar(vivo->_editar(chat), u"[mensagens] "_s);
        });
        linha->addWidget(editar);
        QPushButton* relatorio =
            botaoDeTexto(idioma::t(u"Relatório do site"_s), u"grafico"_s, u"chat-site-relatorio-"_s + id);
        connect(relatorio, &QPushButton::clicked, this, [vivo, chat] {
            if (vivo)
                assincrono::soltar(chat_do_site::abrirRelatorioDoChatSite(vivo, chat), u"[mensagens] "_s);
        });
        linha->addWidget(relatorio);
        QPushButton* notificacoes =
            botaoDeTexto(idioma::t(u"Minhas notificações"_s), u"sino"_s, u"chat-site-notificacoes-"_s + id);
        connect(notificacoes, &QPushButton::clicked, this, [vivo, id] {
            if (vivo)
                assincrono::soltar(chat_do_site::abrirNotificacoesDoChatSite(vivo, id), u"[mensagens] "_s);
        });
        if (papel == u"ver") {
            notificacoes->setEnabled(false);
            notificacoes->setToolTip(
                idioma::t(u"Quem só vê a caixa não recebe avisos dela."_s).toHtmlEscaped());
        }
        linha->addWidget(notificacoes);
        // A chat without a preview address yields an empty string here, whose scheme is empty too,
        // so its button stays disabled.
        const QString previa = textoDe(chat, "previa_url");
        QPushButton* abrir =
            botaoDeTexto(idioma::t(u"Abrir prévia"_s), u"abrirFora"_s, u"chat-site-previa-"_s + id);
        // Only an https address is handed to the system's opener.
        abrir->setEnabled(QUrl(previa).scheme() == u"https");
        connect(abrir, &QPushButton::clicked, this, [previa] { ConectarMeta::_abrir(previa); });
        linha->addWidget(abrir);
        linha->addStretch();
        vc->addLayout(linha);
        _lista->addWidget(cartao);
    }
    // The empty message needs a load that worked: after an error, an empty list does not mean that
    // there are no chats.
    if (_chats.isEmpty() && _erro.isEmpty()) {
        auto* vazio = new QWidget;
        vazio->setObjectName(u"chat-site-vazio"_s);
        auto* vv = new QVBoxLayout(vazio);
        vv->setContentsMargins(0, tema::espaco::ggg, 0, tema::espaco::ggg);
        vv->addWidget(componentes::iconeFixo(u"globo"_s, c.naSuperficieVariante, 56), 0, Qt::AlignCenter);
        vv->addWidget(componentes::textoSimples(idioma::t(u"Nenhum chat do site ainda"_s),
                                                tema::Papel::corpoGrande, c.naSuperficieVariante),
                      0, Qt::AlignCenter);
        _lista->addWidget(vazio);
    }
    // Takes the spare height so the cards stay at the top; the next draw removes it together with
    // them.
    _lista->addStretch();
}

// The editor delivers its result through a callback and not through the panel's return value.
// Closing the panel without saving leaves the optional empty, and then nothing is reloaded.
QCoro::Task<> ChatsDoSitePage::_editar(std::optional<Json> chat) {
    QPointer<ChatsDoSitePage> vivo(this);
    // Shared between this coroutine and the editor's close callback, so neither depends on how
    // long the other lives.
    auto resultado = std::make_shared<std::optional<Json>>();
    // Copied before the panel opens, so that the builder does not have to read a member of the
    // page.
    const std::function<void(ServicosDoEditorDoChat&)> ajustar = ajustarEditor;
    largura::OpcoesDoPainel forma;
    forma.largura = 1400;
    forma.altura = 1000;
    co_await largura::abrirPainel(
        this,
        [chat, resultado, ajustar](largura::Painel& painel) -> QWidget* {
            const canais_mensagens::ServicosDosCanais& canais = canais_mensagens::servicos();
            ServicosDoEditorDoChat s;
            s.agentes = canais.agentes;
            s.atendenteCarregado = canais.atendenteCarregado;
            s.carregarAtendente = canais.carregarAtendente;
            s.escolherLogo = &chat_do_site::escolherLogoNoArquivo;
            QPointer<largura::Painel> p(&painel);
            // The result is stored before the panel is closed, because closing is what lets the
            // coroutine above continue and read it.
            s.fechar = [p, resultado](std::optional<Json> r) {
                *resultado = std::move(r);
                if (p) p->fechar(QVariant(resultado->has_value()));
            };
            // Runs after the defaults are filled in, so it can replace whichever of them it wants,
            // including the close callback.
            if (ajustar) ajustar(s);
            return new EditorDoChatDoSite(chat, std::move(s));
        },
        forma);
    if (!vivo || !resultado->has_value()) co_return;
    co_await carregar();
    // Checked again because the reload above is another wait during which the page can be closed.
    if (vivo) canais_mensagens::recarregarSemEsperar();
}

// A Meta connection that was not completed ends here, with nothing to refresh. The default
// abrirConexoes asks the page to close, so existence and visibility are read again before the
// accounts are reloaded.
QCoro::Task<> ChatsDoSitePage::_conectarCanal(QString tipo) {
    QPointer<ChatsDoSitePage> vivo(this);
    if (tipo == u"meta") {
        const bool ok = co_await ConectarMeta::conectar(this);
        if (!ok) co_return;
    } else if (abrirConexoes) {
        abrirConexoes();
    }
    if (vivo && vivo->isVisible()) canais_mensagens::recarregarSemEsperar();
}

namespace chat_do_site {

QCoro::Task<> abrirChatsDoSite(QWidget* contexto) {
    largura::OpcoesDoPainel forma;
    forma.largura = 900;
    forma.altura = 1000;
    co_await largura::abrirPainel(
        contexto,
        [](largura::Painel& painel) -> QWidget* {
            auto* pagina = new ChatsDoSitePage;
            // The page does not know its panel: its closing signal is translated here, through a
            // weak pointer in case the panel goes first.
            QPointer<largura::Painel> p(&painel);
            QObject::connect(pagina, &ChatsDoSitePage::fechar, pagina, [p] {
                if (p) p->fechar();
            });
            return pagina;
        },
        forma);
}

QWidget* chatDoSiteCartao() {
    const QColor anil(0x4F, 0x46, 0xE5);
    const tema::Cores& c = tema::atual().cores();
    // The tap callback has to be given to the constructor before the row exists. It therefore
    // reads this shared holder, filled right after construction; the QPointer inside becomes null
    // once the row is destroyed.
    auto eu = std::make_shared<QPointer<QWidget>>();
    auto* linha = new Tocavel([eu] {
        if (*eu) assincrono::soltar(abrirChatsDoSite(*eu), u"[mensagens] "_s);
    });
    *eu = linha;
    linha->setObjectName(u"conexao-chat-do-site"_s);
    linha->setCursor(Qt::PointingHandCursor);
    linha->setFocusPolicy(Qt::StrongFocus);
    linha->setAccessibleName(idioma::t(u"Chat do site"_s));
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    h->setSpacing(tema::espaco::m);
    h->addWidget(icoRedondo(u"globo"_s, anil, componentes::comAlfa(anil, 0.14), 36));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addWidget(
        componentes::textoSimples(idioma::t(u"Chat do site"_s), tema::Papel::tituloDeLista, c.naSuperficie));
    QLabel* sub = componentes::textoSimples(idioma::t(u"O atendimento do seu site entra em Mensagens."_s),
                                            tema::Papel::subtituloDeLista, c.naSuperficieVariante);
    sub->setWordWrap(true);
    // Limits the wrapped text to two lines: with a line spacing of 15 pixels the height stops at
    // 32.
    sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 2);
    textos->addWidget(sub);
    h->addLayout(textos, 1);
    h->addWidget(componentes::iconeFixo(u"chevronDireita"_s, c.naSuperficieVariante, 18));
    return linha;
}

} // namespace chat_do_site
